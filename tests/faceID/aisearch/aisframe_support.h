#pragma once
// What the search tab tests share: the program's texts, a zone other than
// UTC, the tab's hooks recording toasts and the busy indicator, and a small
// site of recorders (records with their AI hubs, in the device list and in a
// tree of their own, one group per recorder).

#include "aisearchhooks.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "test_support.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydfacedevbtn.h"
#include "ydfaceid.h"
#include "ydfaceidmodeldelege.h"
#include "ydgroupdata.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

#include <time.h>

namespace aistest {

inline void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        // Record times are shown as UTC: the tests run east of it.
        qputenv("TZ", "Asia/Tehran");
        tzset();
        return true;
    }();
    (void)loaded;
}

// A small picture of one colour, as base64 JPEG text.
inline QString jpeg(QColor colour)
{
    QImage img(48, 64, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

inline QString screenshotDir()
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    return dir;
}

// The tree's refusals (a fourth device) come as toasts of the tree.
struct RecordingTreeEnv : YdTreeEnv {
    QStringList toasts;
    void showToast(const QString &text, bool) override { toasts << text; }
};

// The hooks of the AI search pages, recorded.
struct HookRecorder {
    QStringList toasts;
    int busyShown = 0;
    int busyHidden = 0;
    explicit HookRecorder(ydTreeModel *tree)
    {
        AiSearchHooks &h = AiSearchHooks::get();
        h = AiSearchHooks();
        h.toast = [this](const QString &t) { toasts << t; };
        h.showBusy = [this](QWidget *, int) { ++busyShown; };
        h.hideBusy = [this] { ++busyHidden; };
        h.treeModel = [tree] { return tree; };
    }
    ~HookRecorder()
    {
        AiSearchHooks::get() = AiSearchHooks();
        AiSearchSwitches::get() = AiSearchSwitches();
    }
    bool toasted(int text) const { return toasts.contains(languageText(text)); }
};

// The group of recorder `dev` under the top group (1) of `tree`, with the
// face and human-vehicle abilities, and its `channels` channels ("<name>
// CH<n>"), their ids from `firstChannelId` on.
inline void addRecorderGroup(ydTreeModel &tree, const DeviceIteminfo &dev, const QString &name, int channels,
                             quint64 firstChannelId)
{
    auto *group = new ydGroupData;
    group->setId(quint64(dev.m_groupId));
    group->parentId = 1;
    group->setName(name);
    group->offline = 0;
    // The recorder reports the face and the human-vehicle abilities.
    group->faceCapability = 1;
    group->humanVehicleCapability = 1;
    tree.addGroup(group, false);
    QList<ydChannelData *> made;
    for (int i = 0; i < channels; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = firstChannelId + quint64(i);
        ch->row.DeviceID = quint64(dev.m_id);
        ch->row.GroupID = quint64(dev.m_groupId);
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("%1 CH%2").arg(name).arg(i + 1);
        ch->online = 1;
        made << ch;
    }
    tree.addChannels(made);
}

// One simulated site: recorders with channels under a tree of their own.
class Site {
public:
    Site()
        : tree(std::make_unique<ydTreeModel>())
        , list(std::make_unique<YdEquipmentModel>())
    {
        auto *top = new ydGroupData;
        top->setId(1);
        top->setItemType(YdItemType::DefaultGroup);
        top->setName(QStringLiteral("All"));
        top->offline = 0;
        tree->addGroup(top, false);
        tree->insertChildren({top}, nullptr);
    }
    ~Site()
    {
        for (auto &d : devices) {
            QList<quint64> removed;
            tree->removeDeviceChannels(quint64(d->m_id), removed);
        }
        list.reset();
        // A record takes its hub with it.
        devices.clear();
        tree.reset();
    }
    // A recorder named `name` with `channels` channels, reached over its
    // web API (`sdkOnly`: through the SDK connection only).
    DeviceIteminfo *add(const QString &name, int channels = 2, bool sdkOnly = false)
    {
        const int n = int(devices.size());
        auto dev = std::make_unique<DeviceIteminfo>(true);
        dev->m_id = 7 + n;
        dev->m_groupId = 70 + n;
        dev->m_name = name;
        dev->m_address = QStringLiteral("127.0.0.1");
        dev->m_portType = sdkOnly ? 2 : 0;
        dev->m_devType = 3; // a recorder
        dev->m_connStatus = 1;
        dev->m_loggedIn = true;
        dev->m_faceOperate = FaceOperateObj::createForDevice(dev.get());
        addRecorderGroup(*tree, *dev, name, channels, quint64(1000 + n * 10));
        list->addDevice(dev.get(), false);
        DeviceIteminfo *raw = dev.get();
        devices.push_back(std::move(dev));
        return raw;
    }
    QList<ydChannelData *> channelsOf(const DeviceIteminfo *d) const
    {
        QList<ydChannelData *> out;
        tree->channelsOfDevice(quint64(d->m_id), out, -1, 2);
        return out;
    }
    QModelIndex indexOf(ydItemData *item) const { return tree->modelIndexOf(item); }

    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<YdEquipmentModel> list;
    std::vector<std::unique_ptr<DeviceIteminfo>> devices;
};

// Clicks the check indicator of `item` in the tab's tree, as the operator.
inline void clickCheck(YdFaceID &tab, ydTreeModel *tree, ydItemData *item)
{
    QTreeView *view = tab.form().m_pGrpTree;
    view->expandAll();
    const QModelIndex shown = tab.treeProxy()->mapFromSource(tree->modelIndexOf(item));
    ASSERT_TRUE(shown.isValid());
    view->scrollTo(shown);
    auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.rect = view->visualRect(shown);
    const QRect box = delegate->checkRect(option, shown);
    ASSERT_TRUE(box.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

inline QStringList buttonNames(const YdFaceID &tab)
{
    QStringList out;
    for (YdFaceDevBtn *b : tab.devButtons())
        out << b->name();
    return out;
}

inline YdFaceDevBtn *selectedButton(const YdFaceID &tab)
{
    for (YdFaceDevBtn *b : tab.devButtons())
        if (b->isSelected())
            return b;
    return nullptr;
}

} // namespace aistest
