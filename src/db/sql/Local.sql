-- Template of the local recording database. Dated alarm index tables and
-- the monthly day-mark tables are created by the program.
PRAGMA user_version = 1;

CREATE TABLE TLocalAlarmRecordFileInfo(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    GroupDevId INTEGER,
    ChannelId INTEGER,
    filePath TEXT,
    StartTime TEXT,
    EndTime TEXT,
    Factory INTEGER,
    AlarmType INTEGER,
    SaveStartTime TEXT,
    SaveTime TEXT,
    Lock BOOL
);

CREATE TABLE TLocalManualRecordFileInfo(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    GroupDevId INTEGER,
    ChannelId INTEGER,
    filePath TEXT,
    StartTime TEXT,
    EndTime TEXT,
    Factory INTEGER,
    SaveStartTime TEXT,
    SaveTime TEXT
);
CREATE INDEX TLocalManualRecordFileInfoChannel ON TLocalManualRecordFileInfo(ChannelId, SaveStartTime);

CREATE TABLE TAlarmAndManualSchedule(
    ChannelID INTEGER,
    IsChecked BOOLEAN,
    IsStart BOOLEAN
);

CREATE TABLE TLocalRecordStrategy(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    LocalRecordStreamType INTEGER,
    RecordType INTEGER,
    TemplateType INTEGER,
    SundayPlan TEXT,
    MondayPlan TEXT,
    TuesdayPlan TEXT,
    WednesdayPlan TEXT,
    ThursdayPlan TEXT,
    FridayPlan TEXT,
    SaturdayPlan TEXT,
    switchFileTime INTEGER,
    SunStr TEXT,
    MonStr TEXT,
    TuesStr TEXT,
    WedStr TEXT,
    ThurStr TEXT,
    FriStr TEXT,
    SatStr TEXT
);

CREATE TABLE TLocalRecordSchedule(
    ChannelID INTEGER PRIMARY KEY,
    StrategyID INTEGER,
    IsChecked BOOLEAN,
    IsStart BOOLEAN
);
