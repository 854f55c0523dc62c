-- Template of the alarm and log database. TAlarmSchedule is created by the
-- program on its first load.
PRAGMA user_version = 1;

CREATE TABLE TSystemLog(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    Type INTEGER,
    Time TEXT,
    Content TEXT
);
CREATE INDEX TSystemLogTime ON TSystemLog(Time);

CREATE TABLE TOperationLog(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    Type INTEGER,
    Time TEXT,
    Content TEXT
);
CREATE INDEX TOperationLogTime ON TOperationLog(Time);

CREATE TABLE TAlarmLog(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    DeviceID INTEGER,
    ChannelID INTEGER,
    Type INTEGER,
    Time TEXT,
    Content TEXT
);
CREATE INDEX TAlarmLogTime ON TAlarmLog(Time);
