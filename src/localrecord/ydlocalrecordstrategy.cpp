#include "ydlocalrecordstrategy.h"

#include "databasewrap.h"
#include "date_text.h"
#include "dbevents.h"
#include "dbupgrade.h"
#include "language_text.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int kStrategyPlanNameText = 271;

const QString kLocal = QStringLiteral("Local");
const char *const kSegmentColumns[kPlanDays] = {"SunStr", "MonStr", "TuesStr", "WedStr",
                                                "ThurStr", "FriStr", "SatStr"};

const QString kInsertStrategy = QStringLiteral(
    "INSERT INTO TLocalRecordStrategy( Name ,LocalRecordStreamType,RecordType,TemplateType,SundayPlan,MondayPlan,"
    "TuesdayPlan,WednesdayPlan,ThursdayPlan,FridayPlan,SaturdayPlan,switchFileTime,SunStr,MonStr,TuesStr,WedStr,"
    "ThurStr,FriStr,SatStr) VALUES (:Name,:LocalRecordStreamType,:RecordType,:TemplateType,:SundayPlan,:MondayPlan,"
    ":TuesdayPlan,:WednesdayPlan,:ThursdayPlan,:FridayPlan,:SaturdayPlan,:switchFileTime,:SunStr,:MonStr,:TuesStr,"
    ":WedStr,:ThurStr,:FriStr,:SatStr)");
const QString kUpdateStrategy = QStringLiteral(
    "UPDATE  TLocalRecordStrategy SET Name = :Name, LocalRecordStreamType = :LocalRecordStreamType, RecordType = "
    ":RecordType,TemplateType = :TemplateType,SundayPlan = :SundayPlan,MondayPlan = :MondayPlan, TuesdayPlan = "
    ":TuesdayPlan,WednesdayPlan = :WednesdayPlan,ThursdayPlan = :ThursdayPlan,FridayPlan = :FridayPlan,SaturdayPlan "
    "= :SaturdayPlan,switchFileTime = :switchFileTime,SunStr = :SunStr,MonStr = :MonStr,TuesStr = :TuesStr,WedStr = "
    ":WedStr,ThurStr = :ThurStr,FriStr = :FriStr,SatStr = :SatStr where ID = :ID");
const QString kSelectStrategies = QStringLiteral(
    "SELECT ID, Name ,LocalRecordStreamType,RecordType,TemplateType,SundayPlan,MondayPlan,TuesdayPlan,WednesdayPlan,"
    "ThursdayPlan,FridayPlan,SaturdayPlan,switchFileTime,SunStr,MonStr,TuesStr,WedStr,ThurStr,FriStr,SatStr FROM "
    "TLocalRecordStrategy ");

void logError(const QSqlQuery &q) { qDebug() << "sql errno:" << q.lastError().text(); }

// Insert and update bind the same values in the same order (positions).
void bindStrategy(QSqlQuery &q, const YdLocalRecordStrategy *s)
{
    int at = 0;
    q.bindValue(at++, s->Name);
    q.bindValue(at++, s->LocalRecordStreamType);
    q.bindValue(at++, s->RecordType);
    q.bindValue(at++, s->TemplateType);
    for (int d = 0; d < kPlanDays; ++d)
        q.bindValue(at++, planDayToText(*s->plan, d));
    q.bindValue(at++, s->switchFileTime);
    for (int d = 0; d < kPlanDays; ++d)
        q.bindValue(at++, segmentsDayToText(s->daySegments, d));
}

// A stored name follows the current language: the word of text 271, "-"
// and the stored number. A name without "-" is kept as stored.
QString nameFromStored(const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    const QStringList parts = stored.split(QLatin1Char('-'));
    if (parts.size() < 2)
        return stored;
    return languageText(kStrategyPlanNameText) + QLatin1Char('-') + parts.at(1);
}

QTime parseClock(const QString &text)
{
    const QString t = text.trimmed();
    QTime v = parseTime(t, QStringLiteral("hh:mm"));
    if (!v.isValid())
        v = parseTime(t, QStringLiteral("hh:mm:ss"));
    if (!v.isValid())
        v = parseTime(t, QStringLiteral("h:m"));
    if (!v.isValid())
        v = parseTime(t, QStringLiteral("h:m:s"));
    return v;
}

bool beginTx(ydDataBase *db) { return db->query()->exec(QStringLiteral("BEGIN IMMEDIATE")); }

} // namespace

YdLocalRecordStrategy::YdLocalRecordStrategy() : plan(std::make_unique<PlanGrid>())
{
    plan->fill(0);
}

YdLocalRecordStrategy::~YdLocalRecordStrategy() = default;

QString planDayToText(const PlanGrid &grid, int day)
{
    QString out;
    if (day < 0 || day >= kPlanDays)
        return out;
    out.reserve(kPlanCellsPerDay * 4);
    for (int k = 0; k < kPlanCellsPerDay; ++k) {
        out += QString::number(grid[size_t(day * kPlanCellsPerDay + k)]);
        out += QLatin1Char(',');
    }
    return out;
}

std::unique_ptr<PlanGrid> planTextsToGrid(const QStringList &texts)
{
    auto grid = std::make_unique<PlanGrid>();
    grid->fill(0);
    for (int d = 0; d < kPlanDays && d < texts.size(); ++d) {
        const QStringList parts = texts.at(d).split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (int k = 0; k < kPlanCellsPerDay && k < parts.size(); ++k) {
            bool ok = false;
            const ushort v = parts.at(k).toUShort(&ok);
            (*grid)[size_t(d * kPlanCellsPerDay + k)] = ok ? quint8(v & 0xff) : 0;
        }
    }
    return grid;
}

QString segmentsDayToText(const DaySegments &segments, int day)
{
    QStringList parts;
    for (const TimeSegment &s : segments.value(day)) {
        if (!s.isValid())
            continue;
        parts << formatTime(s.begin, QStringLiteral("hh:mm")) + QLatin1Char('~') +
                     formatTime(s.end, QStringLiteral("hh:mm"));
    }
    return parts.join(QLatin1Char(','));
}

DaySegments segmentsFromTexts(const QStringList &texts)
{
    DaySegments out;
    for (int d = 0; d < texts.size(); ++d) {
        QList<TimeSegment> &day = out[d];
        if (texts.at(d).isEmpty())
            continue;
        for (const QString &part : texts.at(d).split(QLatin1Char(','))) {
            const QStringList pieces = part.split(QLatin1Char('~'));
            if (pieces.size() != 2)
                continue;
            const TimeSegment s{parseClock(pieces.at(0)), parseClock(pieces.at(1))};
            if (s.begin.isValid() && s.end.isValid() && s.isValid())
                day << s;
        }
    }
    return out;
}

// ------------------------------------------------------------ strategy table

bool YdLocalRecordStrategyTable::insertStrategy(YdLocalRecordStrategy *strategy)
{
    if (!strategy)
        return false;
    DataBaseWrap::instance(kLocal)->sendSql([strategy](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(kInsertStrategy);
        bindStrategy(q, strategy);
        if (!q.exec()) {
            logError(q);
            return;
        }
        strategy->ID = q.lastInsertId().toULongLong();
    });
    return strategy->ID != 0;
}

bool YdLocalRecordStrategyTable::updateStrategy(const YdLocalRecordStrategy *strategy)
{
    if (!strategy)
        return false;
    bool ok = false;
    DataBaseWrap::instance(kLocal)->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(kUpdateStrategy);
        bindStrategy(q, strategy);
        q.bindValue(19, strategy->ID);
        ok = q.exec();
        if (!ok)
            logError(q);
    });
    return ok;
}

void YdLocalRecordStrategyTable::deleteStrategy(quint64 id)
{
    DataBaseWrap::instance(kLocal)->postSql([id](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TLocalRecordStrategy where ID = :ID"));
        q.bindValue(0, id);
        if (!q.exec())
            logError(q);
    });
}

void YdLocalRecordStrategyTable::loadStrategies(QList<YdLocalRecordStrategy *> *list)
{
    if (!list)
        return;
    DataBaseWrap::instance(kLocal)->postSql([list](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.setForwardOnly(true);
        if (!q.exec(kSelectStrategies)) {
            logError(q);
            return;
        }
        while (q.next()) {
            auto *s = new YdLocalRecordStrategy;
            s->ID = q.value(0).toULongLong();
            s->Name = nameFromStored(q.value(1).toString());
            s->LocalRecordStreamType = q.value(2).toInt();
            s->RecordType = q.value(3).toInt();
            s->TemplateType = q.value(4).toInt();
            QStringList plans, segments;
            for (int d = 0; d < kPlanDays; ++d) {
                plans << q.value(5 + d).toString();
                segments << q.value(13 + d).toString();
            }
            s->plan = planTextsToGrid(plans);
            s->switchFileTime = q.value(12).toInt();
            s->daySegments = segmentsFromTexts(segments);
            list->append(s);
        }
    });
}

void YdLocalRecordStrategyTable::upgradeColumns(QSqlQuery &q)
{
    for (const char *column : kSegmentColumns) {
        if (yddb::hasColumn(q, QStringLiteral("TLocalRecordStrategy"), QLatin1String(column)))
            continue;
        if (!q.exec(QStringLiteral("ALTER TABLE TLocalRecordStrategy ADD %1 TEXT").arg(QLatin1String(column))))
            logError(q);
    }
    q.finish();
}

bool upgradeLocalRecordStrategyTable()
{
    return DataBaseWrap::instance(kLocal)->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        YdLocalRecordStrategyTable::upgradeColumns(q);
    });
}

// ------------------------------------------------------------ schedule table

void YdLocalRecordScheduleTable::loadSchedules(QList<YdLocalRecordPlan *> *list, QObject *receiver)
{
    DataBaseWrap::instance(kLocal)->postSql([list, receiver](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.setForwardOnly(true);
        const bool ok = q.exec(QStringLiteral("SELECT ChannelID, StrategyID, IsChecked, IsStart FROM TLocalRecordSchedule;"));
        if (!ok)
            logError(q);
        while (ok && list && q.next()) {
            auto *p = new YdLocalRecordPlan;
            p->ChannelID = q.value(0).toULongLong();
            p->StrategyID = quint64(q.value(1).toLongLong());
            p->IsChecked = q.value(2).toBool();
            p->IsStart = q.value(3).toBool();
            list->append(p);
        }
        postDataBaseEvent(DbEventType::LocalRecordSchedule, DbStatus::Loaded, ok, receiver);
    });
}

void YdLocalRecordScheduleTable::updateFlags(const LocalRecordBindings &channels)
{
    DataBaseWrap::instance(kLocal)->sendSql([&channels](ydDataBase *db) {
        const bool began = beginTx(db);
        if (!began)
            qDebug() << "sql errno:" << db->query()->lastError().text();
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral(
            "UPDATE TLocalRecordSchedule SET IsChecked = :IsChecked, IsStart = :IsStart WHERE ChannelID = :ChannelID"));
        for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
            q.bindValue(0, it->checkState == 2);
            q.bindValue(1, it->started);
            q.bindValue(2, it.key());
            if (!q.exec())
                logError(q);
        }
        if (began && !db->query()->exec(QStringLiteral("COMMIT"))) {
            qDebug() << "sql errno:" << db->query()->lastError().text();
            db->rollbackOpen();
        }
    });
}

bool YdLocalRecordScheduleTable::deleteSchedules(const QList<quint64> &channelIds, ydDataBase *db)
{
    if (!db)
        return false;
    bool ok = true;
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("DELETE FROM TLocalRecordSchedule where ChannelID = :ChannelID;"));
    for (quint64 id : channelIds) {
        q.bindValue(0, id);
        if (!q.exec()) {
            logError(q);
            ok = false;
        }
    }
    return ok;
}

namespace {
bool insertRows(const LocalRecordBindings &channels, ydDataBase *db)
{
    if (!db)
        return false;
    bool ok = true;
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordSchedule( ChannelID, StrategyID, IsChecked, IsStart) VALUES "
                             "(:ChannelID,:StrategyID,:IsChecked,:IsStart)"));
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        q.bindValue(0, it.key());
        q.bindValue(1, int(it->strategyId));
        q.bindValue(2, it->checkState == 2);
        q.bindValue(3, it->started);
        if (!q.exec()) {
            logError(q);
            ok = false;
        }
    }
    return ok;
}
} // namespace

bool YdLocalRecordScheduleTable::insertSchedules(const LocalRecordBindings &channels, ydDataBase *db)
{
    const bool ok = insertRows(channels, db);
    emit dbSaveNotify(0, ok);
    return ok;
}

bool YdLocalRecordScheduleTable::storeSchedules(const QList<quint64> &channelIds, const LocalRecordBindings &channels)
{
    bool ok = false;
    DataBaseWrap::instance(kLocal)->sendSql([&](ydDataBase *db) {
        if (!beginTx(db)) {
            qDebug() << "sql errno:" << db->query()->lastError().text();
            return;
        }
        ok = deleteSchedules(channelIds, db) && insertRows(channels, db);
        // A half-saved set would bind channels the operator never saved.
        if (!ok || !db->query()->exec(QStringLiteral("COMMIT"))) {
            ok = false;
            db->query()->exec(QStringLiteral("ROLLBACK"));
        }
    });
    emit dbSaveNotify(0, ok);
    return ok;
}
