-- Rows a fresh notebook starts with: the public bank's categories and packs that the default
-- settings name as current (so new questions have somewhere to go at once) and the class that
-- new students are given by default. The public bank's owner id is 888888ABCD.

-- The public bank's current category and pack (section PublicBank).
insert into tb_Category (id, uId, title, NianJi, XueQi, XueKe, remark, Show)
    values ('20150605170040046975B294FC98E4', '888888ABCD', '小5下学期物理', '小5', '下学期', '物理', '', 1);
insert into tb_Pack (Id, PID, cateId, Title, remark)
    values ('2015060517004210127C96FDDC9964', '-1', '20150605170040046975B294FC98E4', '默认题包', '');

-- The bank's current category and pack, also the random test's category (sections Const and
-- RandomTest).
insert into tb_Category (id, uId, title, NianJi, XueQi, XueKe, remark, Show)
    values ('20150605213108752BB450E8FBEF04', '888888ABCD', '小5上学期数学', '小5', '上学期', '数学', '', 1);
insert into tb_Pack (Id, PID, cateId, Title, remark)
    values ('20150605213110066EDE3B448EDC84', '-1', '20150605213108752BB450E8FBEF04', '默认题包', '');

-- The class new students get (Const CurBanJi).
insert into tb_Ban (Id, BanJi, RiQi_Update)
    values ('20150605170040046975B294FC0001', '小6.2', '2015-06-05 17:00:40');
