-- Template of the alarm and log database. TAlarmSchedule is created by the
-- program on its first load.
PRAGMA user_version = 2;

-- The three client logs. HappenTime is "yyyy-MM-dd hh:mm:ss" local time, so
-- text comparison orders it. Searches always bound the time range and sort by
-- it, newest first; the indexes end in HappenTime so that a search with a user
-- and/or a type walks only the rows of its range, already in order. A user's
-- search over every type needs its own (UserID, HappenTime) index: the
-- (UserID, LogType, HappenTime) one would walk all that user's rows ever.
-- A search by devices (every type, or a device-level type) has its
-- (GroupID, HappenTime) index: through the time index alone it would walk the
-- rows of every device of the site in the range.
CREATE TABLE TSystemLog(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    HappenTime TEXT,
    LogType INTEGER,
    Content INTEGER,
    Comment TEXT
);
CREATE INDEX TSystemLogTime ON TSystemLog(HappenTime);
CREATE INDEX TSystemLogUserType ON TSystemLog(UserID, LogType, HappenTime);
CREATE INDEX TSystemLogUserTime ON TSystemLog(UserID, HappenTime);
CREATE INDEX TSystemLogType ON TSystemLog(LogType, HappenTime);

CREATE TABLE TOperationLog(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    GroupID INTEGER,
    GroupChannelID INTEGER,
    HappenTime TEXT,
    LogType INTEGER,
    Content INTEGER,
    Comment TEXT,
    UserName TEXT,
    GroupName TEXT,
    ChannelName TEXT,
    DeviceName TEXT
);
CREATE INDEX TOperationLogTime ON TOperationLog(HappenTime);
CREATE INDEX TOperationLogUserType ON TOperationLog(UserID, LogType, HappenTime);
CREATE INDEX TOperationLogUserTime ON TOperationLog(UserID, HappenTime);
CREATE INDEX TOperationLogType ON TOperationLog(LogType, HappenTime);
CREATE INDEX TOperationLogGroupTime ON TOperationLog(GroupID, HappenTime);

CREATE TABLE TAlarmLog(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    GroupID INTEGER,
    GroupDeviceID INTEGER,
    GroupChannelID INTEGER,
    HappenTime TEXT,
    LogType INTEGER,
    Content INTEGER,
    Comment TEXT
);
CREATE INDEX TAlarmLogTime ON TAlarmLog(HappenTime);
CREATE INDEX TAlarmLogUserType ON TAlarmLog(UserID, LogType, HappenTime);
CREATE INDEX TAlarmLogUserTime ON TAlarmLog(UserID, HappenTime);
CREATE INDEX TAlarmLogType ON TAlarmLog(LogType, HappenTime);
CREATE INDEX TAlarmLogGroupTime ON TAlarmLog(GroupID, HappenTime);
