// The libraries the dynamic loader opens with the program: the web engine's
// are not among them (the web windows and the online maps open their modules
// on first use), read from the executables' dynamic sections.

#include "test_support.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>

namespace {

// The DT_NEEDED names of a 64-bit ELF file; `error` says why none were read.
QStringList neededLibraries(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + ": cannot be read";
        return {};
    }
    const QByteArray image = file.readAll();
    // The size is compared with what is left after the offset, not added to it, so a huge value
    // from a damaged file cannot wrap round. With a 100-byte image, offset 90 and size 20 fail
    // because 20 is more than the 10 left.
    const auto fits = [&](quint64 offset, quint64 size) {
        return offset <= quint64(image.size()) && size <= quint64(image.size()) - offset;
    };
    Elf64_Ehdr header;
    // The size check must come first: the magic and class bytes may only be looked at once a whole
    // header is known to be there.
    if (!fits(0, sizeof header) || std::memcmp(image.constData(), ELFMAG, SELFMAG) != 0
        || image[EI_CLASS] != ELFCLASS64) {
        *error = path + ": no 64-bit ELF file";
        return {};
    }
    std::memcpy(&header, image.constData(), sizeof header);
    // Headers are copied out because the byte array promises no alignment for them. The stride is
    // the file's own e_shentsize, which may be larger than the struct but not smaller.
    const auto section = [&](unsigned index, Elf64_Shdr *out) {
        const quint64 at = header.e_shoff + quint64(index) * header.e_shentsize;
        if (index >= header.e_shnum || header.e_shentsize < sizeof *out || !fits(at, sizeof *out))
            return false;
        std::memcpy(out, image.constData() + at, sizeof *out);
        return true;
    };
    QStringList needed;
    bool dynamic = false;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dyn, strings;
        if (!section(i, &dyn) || dyn.sh_type != SHT_DYNAMIC)
            continue;
        // The sh_link of a dynamic section is the index of the string table that holds its names.
        if (!section(dyn.sh_link, &strings) || !fits(dyn.sh_offset, dyn.sh_size)
            || !fits(strings.sh_offset, strings.sh_size)) {
            *error = path + ": a damaged dynamic section";
            return {};
        }
        dynamic = true;
        // An incomplete entry at the section's end is left out, and DT_NULL ends the list even if
        // the section has room after it.
        for (quint64 at = dyn.sh_offset; at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, image.constData() + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size)
                continue;
            const char *name = image.constData() + strings.sh_offset + entry.d_un.d_val;
            // The offset was checked against the table above, so the remaining length is at least
            // 1; it bounds a name that has no terminating zero.
            needed << QString::fromLatin1(name, int(qstrnlen(name, uint(strings.sh_size - entry.d_un.d_val))));
        }
    }
    // An empty list with no error therefore means a dynamic file that needs nothing.
    if (!dynamic)
        *error = path + ": no dynamic section";
    return needed;
}

// Matches part of a name, so "libQt5Widgets.so" also finds "libQt5Widgets.so.5".
bool anyContains(const QStringList &names, const QString &part)
{
    for (const QString &n : names)
        if (n.contains(part))
            return true;
    return false;
}

TEST(ProgramLibraries, TheProgramsNeedNoWebEngineWhichTheirModulesBringAlong)
{
    const struct {
        const char *file;
        bool webEngine;   // needs the web engine and its channel
        bool optional;    // built only with the benchmarks
    } cases[] = {
        {"vmsclient", false, false},
        // The start-up benchmark links what the program links.
        {"bench_startup", false, true},
        {"libzezonlinemaps.so", true, false},
        {"libzezwebpages.so", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = yd::test::binDir() + '/' + c.file;
        // Only an optional file may be absent; another one missing fails below as unreadable.
        if (c.optional && !QFile::exists(path))
            continue;
        QString error;
        const QStringList needed = neededLibraries(path, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(anyContains(needed, "libQt5Widgets.so")) << needed.join(' ').toStdString();
        // Compared for equality, so a module that lost the engine fails just as a program that
        // gained it does.
        EXPECT_EQ(anyContains(needed, "libQt5WebEngineWidgets.so"), c.webEngine) << needed.join(' ').toStdString();
        EXPECT_EQ(anyContains(needed, "libQt5WebChannel.so"), c.webEngine) << needed.join(' ').toStdString();
    }
}

} // namespace
