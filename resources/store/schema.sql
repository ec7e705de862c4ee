-- The question store of the notebook. Every table is keyed by its identifier column, a text of
-- record-id form. Column names are matched without regard to case by the program.
-- The program creates no table: this script is run once, by the build, into Varnok_SV5.db.

create table tb_XueSheng (
    Id text primary key not null,
    XingMing text,
    XingBie text,
    ShenFenZ text,
    XueJiH text,
    BanJi text,
    RuXueNY text,
    RiQi_ChuSheng date,
    RuXueFS text,
    PinYin text,
    CurCateId text,
    CurPackId text,
    CurNianJi text,
    CurXueQi text,
    CurXueKe text
);
create index ix_XueSheng_BanJi on tb_XueSheng (BanJi);

create table tb_Ban (
    Id text primary key not null,
    BanJi text,
    RiQi_Update datetime
);

create table tb_Category (
    id text primary key not null,
    uId text,
    title text,
    NianJi text,
    XueQi text,
    XueKe text,
    remark text,
    Show boolean
);
create index ix_Category_uId on tb_Category (uId, NianJi);

create table tb_Pack (
    Id text primary key not null,
    PID text,
    cateId text,
    Title text,
    remark text
);
create index ix_Pack_cateId on tb_Pack (cateId);
create index ix_Pack_PID on tb_Pack (PID);
create index ix_Pack_remark on tb_Pack (remark);

-- The five part documents come last: SQLite reads a row's columns in order through its overflow
-- pages, so every small column placed after several hundred KB of pictures would cost the whole
-- chain when a list of questions is read.
create table tb_Question (
    Id text primary key not null,
    packId text,
    posId text,
    captureDate datetime,
    ExamCount integer,
    OriginalCode text,
    description text,
    lvl integer,
    quesType text,
    examPoint text,
    src text,
    difficulty text,
    Reason text,
    Remark text,
    publicId text,
    question blob,
    answer blob,
    annex blob,
    similarQuestion blob,
    improveQuestion blob
);
-- The bank lists one pack at a time in posId order.
create index ix_Question_pack on tb_Question (packId, posId);
create index ix_Question_publicId on tb_Question (publicId);

create table tb_plan (
    Id text primary key not null,
    MingCheng text,
    RiQi datetime,
    IDS text
);
create index ix_plan_RiQi on tb_plan (RiQi);

create table tb_ExamPaper (
    id text primary key not null,
    title text,
    NianJi text,
    XueQi text,
    XueKe text,
    examDate datetime,
    duration integer,
    src text,
    remark text
);

create table tb_Score (
    id text primary key not null,
    uId text,
    packId text,
    idate datetime,
    score real
);
create index ix_Score_pack on tb_Score (packId, uId);

create table TB_Word (
    oText text
);

-- One row per score, with the student's class and name.
create view v_Score as
    select x.BanJi as BanJi, s.packId as packId, x.XingMing as XingMing, s.score as score
    from tb_Score s left join tb_XueSheng x on x.Id = s.uId;
