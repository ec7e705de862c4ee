#pragma once

// A question bank for the navigation tests, on top of the shipped schema and seed.
//
// Public bank (888888ABCD), category cA "初一数学":      Student s1, category cS "高一物理":
//   A "第一章"            q11 (rowid 11), q12 (12)          S "期中"   q20 (20)
//     A1 "第一节"         q13 (13)
//       A11 "例题"        q14 (14)
//     A2 "第二节"         q15 (15)
//   B "第二章"            q16 (16)
// Public bank, category cB "初一英语":
//   C "Unit 1"            q17 (17), o'k (18)
//
// Plans, newest first: p1 "周测" ('q11','q12'), p2 "月考" ('q12','q13','o''k'), p3 "坏计划"
// (a text that would change a statement it was pasted into), p4 "空计划" (no ids).

#include <QString>

namespace bank {

inline QString fixtureSql() {
    return QStringLiteral(
        "insert into tb_Category (id, uId, title, NianJi, XueQi, XueKe) values"
        " ('cA', '888888ABCD', '初一数学', '初一', '上学期', '数学'),"
        " ('cB', '888888ABCD', '初一英语', '初一', '上学期', '英语'),"
        " ('cS', 's1', '高一物理', '高一', '上学期', '物理');"
        "insert into tb_Pack (Id, PID, cateId, Title) values"
        " ('A', '-1', 'cA', '第一章'), ('A1', 'A', 'cA', '第一节'), ('A11', 'A1', 'cA', '例题'),"
        " ('A2', 'A', 'cA', '第二节'), ('B', '-1', 'cA', '第二章'),"
        " ('C', '-1', 'cB', 'Unit 1'), ('S', '-1', 'cS', '期中');"
        "insert into tb_Question (rowid, Id, packId, lvl, description, examPoint, difficulty,"
        " quesType) values"
        " (11, 'q11', 'A', 1, '一元一次方程', '方程', '一般', '填空'),"
        " (12, 'q12', 'A', 2, '方程组', '方程', '难', '选择'),"
        " (13, 'q13', 'A1', 3, '一元二次方程', '因式分解', '一般', '选择'),"
        " (14, 'q14', 'A11', 1, '例题 100%', '方程', '容易', '填空'),"
        " (15, 'q15', 'A2', 2, '不等式', '不等式', '一般', '解答'),"
        " (16, 'q16', 'B', 5, '函数', '函数', '难', '解答'),"
        " (17, 'q17', 'C', 2, 'grammar 方程', '方程', '一般', '填空'),"
        " (18, 'o''k', 'C', 1, 'quote', 'quote', '一般', '填空'),"
        " (20, 'q20', 'S', 3, '力学', '方程', '一般', '填空');"
        "insert into tb_XueSheng (Id, XingMing, BanJi, PinYin) values ('s1', '张三', '小6.2', 'ZS');"
        "insert into tb_plan (Id, MingCheng, RiQi, IDS) values"
        " ('p1', '周测', '2024-05-04', '''q11'',''q12'''),"
        " ('p2', '月考', '2024-05-03', '''q12'',''q13'',''o''''k'''),"
        " ('p3', '坏计划', '2024-05-02', '''x'') or 1=1 --'),"
        " ('p4', '空计划', '2024-05-01', '');");
}

} // namespace bank
