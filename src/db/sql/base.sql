-- Template of the main database (encrypted with the installation's key at
-- the first open). SQLite 3.15 dialect: no UPSERT, no TRUE/FALSE literals.
PRAGMA user_version = 1;

CREATE TABLE TGroup(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    parentID INTEGER DEFAULT 0,
    GroupType INTEGER DEFAULT 1,
    Path TEXT
);

-- Path is the ancestry of a group as "/<id>/<id>/.../": every group's Path
-- begins with the Path of each ancestor, which the subtree load relies on.
-- The program never writes Path; these triggers keep it.
CREATE TRIGGER TGroupPathInsert AFTER INSERT ON TGroup
BEGIN
    UPDATE TGroup SET Path =
        COALESCE((SELECT p.Path FROM TGroup p WHERE p.ID = NEW.parentID AND p.ID <> NEW.ID), '/')
        || NEW.ID || '/'
    WHERE ID = NEW.ID;
    -- Children inserted before their parent (a migration keeps old IDs)
    -- are re-rooted under it now.
    UPDATE TGroup SET parentID = parentID WHERE parentID = NEW.ID AND ID <> NEW.ID;
END;

CREATE TRIGGER TGroupPathMove AFTER UPDATE OF parentID ON TGroup
BEGIN
    UPDATE TGroup SET Path =
        COALESCE((SELECT p.Path FROM TGroup p WHERE p.ID = NEW.parentID AND p.ID <> NEW.ID), '/')
        || NEW.ID || '/' || substr(Path, length(OLD.Path) + 1)
    WHERE OLD.Path IS NOT NULL AND substr(Path, 1, length(OLD.Path)) = OLD.Path;
END;

INSERT INTO TGroup(ID, Name, parentID, GroupType) VALUES(1, 'root', 0, 1);
INSERT INTO TGroup(ID, Name, parentID, GroupType) VALUES(2, 'customgroup', 0, 10);

CREATE TABLE TDevice(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Address TEXT,
    DeviceID TEXT,
    IDType INTEGER,
    Port INTEGER,
    User TEXT,
    Password TEXT,
    ChannelNum INTEGER,
    Name TEXT,
    IsVirtualDevice BOOLEAN,
    FactoryType INTEGER,
    encode INTEGER,
    AgreementType TEXT,
    EquipmentType TEXT,
    LoginType INTEGER,
    P2PID TEXT,
    GroupID INTEGER,
    SupportFaceOP BOOLEAN,
    AnalogNum INTEGER DEFAULT 0,
    WebPort INTEGER DEFAULT 80,
    MediaPort INTEGER DEFAULT 9000,
    EnableHttpCheck BOLB DEFAULT 1,
    DevType INTEGER DEFAULT 0,
    LoginPortType INTEGER DEFAULT 3,
    CheckSelPortType BOLB DEFAULT 0,
    Version TEXT,
    AutoLogin BOOLEAN DEFAULT 0,
    AllowBasicAuth BOOLEAN DEFAULT 0
);

CREATE TABLE TGroupChannel(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    GroupID INTEGER,
    DeviceID INTEGER,
    NO INTEGER,
    StreamType INTEGER,
    Reserve2 INTEGER DEFAULT 0,
    HasRecord BOLB DEFAULT 1,
    PreviewFishEyeMode INTEGER DEFAULT 41,
    PlayBackEyeMode INTEGER DEFAULT 41,
    LocalPlayBackEyeMode INTEGER DEFAULT 41
);

CREATE TABLE TUser(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    Password TEXT,
    Type INTEGER DEFAULT 1,
    LoginTimes INTEGER DEFAULT 0,
    LastLoginTime TEXT DEFAULT '',
    DeviceOP INTEGER DEFAULT 1,
    GroupOP INTEGER DEFAULT 1,
    LogOP INTEGER DEFAULT 1,
    EmapOP INTEGER DEFAULT 1,
    LocalRecScheOP INTEGER DEFAULT 1,
    AlarmConfig INTEGER DEFAULT 1,
    GetReportOP INTEGER DEFAULT 1,
    AutoLogin INTEGER DEFAULT 0,
    RememberPwd INTEGER DEFAULT 0,
    PwdLength INTEGER DEFAULT 0,
    LastLoginPwd TEXT DEFAULT '',
    VehicleOP INTEGER DEFAULT 1,
    FaceOP INTEGER DEFAULT 1,
    AISearchOP INTEGER DEFAULT 1,
    DataAnalyzeOP INTEGER DEFAULT 1,
    TopologyOP INTEGER DEFAULT 1,
    AttendanceOP INTEGER DEFAULT 1,
    AISceneOP INTEGER DEFAULT 1,
    AIConfigOP INTEGER DEFAULT 1,
    ChangePwdOP INTEGER DEFAULT 1,
    UploadCloudOP INTEGER DEFAULT 1
);

CREATE TABLE TAttendanceBasicRules(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Weekend_settings INTEGER,
    Late INTEGER,
    Leave_early INTEGER,
    No_sign_in INTEGER,
    Not_signed_out INTEGER,
    On_duty_time TEXT,
    Off_duty_time TEXT,
    Out_effective_time TEXT,
    In_effective_time TEXT,
    Rest_time TEXT,
    Rest_config INTEGER
);

CREATE TABLE TAttendanceHolidaySetting(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Holiday TEXT,
    Days INTEGER,
    Holiday_type INTEGER,
    Date TEXT,
    Grade INTEGER,
    Annual_cycle INTEGER
);

CREATE TABLE TAttendanceOvertimeSetting(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Overtime_level INTEGER,
    Level_state INTEGER,
    Mon TEXT,
    Tue TEXT,
    Wed TEXT,
    Thu TEXT,
    Fri TEXT,
    Sat TEXT,
    Sun TEXT,
    Hour_ratio REAL,
    Weekend_overtime INTEGER
);

CREATE TABLE TAttendanceLeaveSetting(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Leave_Type TEXT
);

CREATE TABLE TAttendanceType(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    L_Type TEXT,
    Type TEXT
);

CREATE TABLE TAttendanceFillCheck(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    personID INTEGER,
    StartTime TEXT,
    EndTime TEXT,
    MainType TEXT,
    SubType TEXT,
    Remark TEXT
);

CREATE TABLE TAttendanceScene(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    DeviceID INTEGER,
    ThemeName TEXT,
    GroupIDList TEXT,
    ChannelIDList TEXT,
    Type INTEGER DEFAULT 1,
    StartTime TEXT DEFAULT '',
    EndTime TEXT DEFAULT '',
    IndexTime INTEGER DEFAULT 0
);

CREATE TABLE TVEKalarm(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    detail TEXT,
    command TEXT,
    num INTEGER,
    type INTEGER
);

CREATE TABLE TVEKkommand(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    command TEXT,
    autoDescribe INTEGER,
    vekalarmid INTEGER
);

CREATE TABLE TPersonnelManagement(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FACENAME TEXT,
    GRPID INTEGER,
    SEX INTEGER,
    AGE INTEGER,
    IDCODE TEXT,
    PHONE TEXT,
    FEATURE TEXT,
    FTVERION INTEGER,
    DeviceID INTEGER,
    FACEID INTEGER
);

CREATE TABLE TChannelRight(
    UserID INTEGER,
    GroupChannelID INTEGER,
    LiveView INTEGER DEFAULT 1,
    PTZControl INTEGER DEFAULT 1,
    Capture INTEGER DEFAULT 1,
    Record INTEGER DEFAULT 1,
    Playback INTEGER DEFAULT 1,
    DownloadRecord INTEGER DEFAULT 1,
    RemoteRecord INTEGER DEFAULT 1,
    LocalPlayBack INTEGER DEFAULT 1
);
CREATE INDEX IX_TChannelRight_User ON TChannelRight(UserID, GroupChannelID);

CREATE TABLE TUserPwdSecurity(
    QuestionID INTEGER,
    Answer TEXT
);

CREATE TABLE TDevForCMSLogin(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    IP TEXT,
    Port INTEGER,
    User TEXT,
    Password TEXT,
    RemeberPwd INTEGER DEFAULT 0,
    LastLogin INTEGER DEFAULT 0,
    newP2PID TEXT,
    realport INTEGER,
    WebPort INTEGER,
    MediaPort INTEGER,
    LoginPortType INTEGER
);

-- Saved views of the live page's view tree: folders (type 1) and views
-- (type 0), each under the folder named by ParentID; the top folder is row 1
-- with ParentID 0. IDs are never reused, so window rows of a deleted view can
-- never attach to a later one; they also go with their view (cascade).
CREATE TABLE TTreeGroup(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    ParentID INTEGER DEFAULT 0,
    Path TEXT DEFAULT '',
    ScreenIndex INTEGER DEFAULT 0,
    type INTEGER DEFAULT 0
);
INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(1, 'Views', 0, 1);

CREATE TABLE TTreeChannel(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    GroupID INTEGER NOT NULL REFERENCES TTreeGroup(ID) ON DELETE CASCADE,
    ChID INTEGER,
    VideoIndex INTEGER,
    ChStream INTEGER DEFAULT 0
);
CREATE INDEX IX_TTreeChannel_Group ON TTreeChannel(GroupID);

-- View tour plans, their views (tasks, in ID order) and the windows of each
-- view; deleting a plan or a view takes everything under it along.
CREATE TABLE TCruisePlan(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    bDefault INTEGER DEFAULT 0
);

CREATE TABLE TView(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    ScreenIndex INTEGER DEFAULT 0,
    Time INTEGER DEFAULT 10,
    CruisePlanID INTEGER NOT NULL REFERENCES TCruisePlan(ID) ON DELETE CASCADE
);
CREATE INDEX IX_TView_Plan ON TView(CruisePlanID);

CREATE TABLE TViewChannel(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ChID INTEGER,
    VideoIndex INTEGER,
    ViewChStream INTEGER DEFAULT 0,
    ViewID INTEGER NOT NULL REFERENCES TView(ID) ON DELETE CASCADE
);
CREATE INDEX IX_TViewChannel_View ON TViewChannel(ViewID);

-- Electronic maps: the map tree (Reserve1 the parent map, Reserve2 the map
-- kind) and the objects placed on each map (camera hot spots and links to
-- other maps; Reserve4 the background colour, Reserve5 the camera angle).
CREATE TABLE TEmap(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    Path TEXT,
    ZoomRate REAL DEFAULT 0,
    CoordinateX REAL DEFAULT 0,
    CoordinateY REAL DEFAULT 0,
    Width REAL DEFAULT 0,
    Height REAL DEFAULT 0,
    Reserve1 INTEGER DEFAULT 0,
    Reserve2 INTEGER DEFAULT 1
);

CREATE TABLE TEmapObject(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CoordinateX REAL DEFAULT 0,
    CoordinateY REAL DEFAULT 0,
    Type INTEGER DEFAULT 0,
    EmapID INTEGER,
    ChannelID INTEGER,
    LinkMapID INTEGER,
    Name TEXT,
    ColorName TEXT,
    picType INTEGER DEFAULT 0,
    Reserve4 TEXT,
    Reserve5 TEXT
);
