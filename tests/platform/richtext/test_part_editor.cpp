/*
 * Drives the rich text editor, the read-only viewer and their helpers (spelling, find and replace,
 * symbols, paste, shared actions) as a user would, and reads the result from the document. Each
 * test makes its own editors; only the spell checker and the style are shared, and the checker is
 * loaded once before the first test. What the user merely sees, such as spelling marks or
 * paragraph signs, is checked through the block layout or a grabbed image, while what is stored is
 * checked through the document or the saved bytes. The last tests look for leftovers when one part
 * replaces another in the same view.
 */
#include "FindReplaceDialog.h"
#include "InsertSymbolDialog.h"
#include "MessageService.h"
#include "PartDocumentWriter.h"
#include "PartEditActions.h"
#include "PartEditor.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "PartViewer.h"
#include "SpellChecker.h"
#include "TextFinder.h"
#include "uRvePublic.h"

#include "PictureStore.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QAbstractTextDocumentLayout>
#include <QTextTable>

#include <hunspell/hunspell.hxx>

namespace {

QImage filled(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// Ends in a slash because callers append relative paths such as "custom/en_US.dic" directly.
QString dictionaryFolder() {
    return QStringLiteral(KX_APP_DIR "/");
}

// Ranges of the block marked as misspelled.
QStringList markedWords(const QTextBlock& block) {
    QStringList out;
    // The marks are extra formats on the block's layout, with positions counted from the start of
    // the block. They are not in the document's own character formats, so walking the fragments
    // would not find them.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            out << block.text().mid(r.start, r.length);
    return out;
}

// textCursor() hands out a copy, so the moved cursor has to be set back for the editor to follow.
void placeCursor(PartEditor& edit, int position) {
    QTextCursor c = edit.textCursor();
    c.setPosition(position);
    edit.setTextCursor(c);
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order of declaration. A slot
// ending in _data feeds its rows to the slot of the same name.
class TestPartEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rendersChineseTextAndPictures();
    void marksAreViewOnly();
    void spellingMarksOnlyWhenEnabled();
    void suggestionsInCheckersOrder();
    void noSuggestionGivesDisabledEntry();
    void caretOffMarkedWordLeavesMenuEmpty();
    void pasteImage();
    void copyPasteBetweenEditorsKeepsPictures();
    void pasteHtmlTakesInlinePicturesOnly();
    void pastePlainText();
    void clickSelectsPicture();
    void characterCommands();
    void fontGrowAndShrink_data();
    void fontGrowAndShrink();
    void listsAndIndent();
    void clearFormatKeepsPicturesAndTables();
    void joinLines_data();
    void joinLines();
    void joinLinesKeepsPicturesAndTableCells();
    void undoRedo();
    void findAndReplace();
    void replaceAllIsOneUndoStep();
    void findDialogReportsNotFound();
    void insertSymbolDialog();
    void findDialogTakesTheSelectionToBeTypedOver();
    void viewerShowsAndRefuses();
    void shownPartIsLaidOutAsAFreshViewShowsIt();
    void emptiedViewShowsNothingWhateverChangedIt();
    void loadedPartIsEditedAndUndoneFromItsContent();
    void actionsWorkOnTheEditorTheyPointAt();

private:
    // Editors get a pointer to these two. They are members so that they outlive the editors, which
    // are local to each test.
    SpellChecker m_checker;
    PartStyle m_style;
};

// A failure here stops the whole run, so no spelling test reports errors that only come from a
// missing dictionary.
void TestPartEditor::initTestCase() {
    QVERIFY2(QFile::exists(dictionaryFolder() + "custom/en_US.dic"),
             "the build copies the dictionary into the program folder");
    m_checker.loadFromProgramFolder(dictionaryFolder());
    // The spelling tests look at marks right after typing, so the dictionary has to be in place
    // before the first of them.
    QVERIFY(m_checker.waitUntilReady());
}

// Rendered offscreen to a PNG (kept in KX_SCREENSHOT_DIR when set) so the Chinese text can be
// looked at: no boxes for the characters.
void TestPartEditor::rendersChineseTextAndPictures() {
    PartEditor edit;
    edit.setPartStyle(&m_style);
    edit.resize(520, 260);
    edit.setShowSpecialCharacters(true);
    QTextCursor c = edit.textCursor();
    c.insertText(QStringLiteral("已知函数 f(x)=x²+1，求它的最小值。Find the minimum."));
    c.insertBlock();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(Qt::darkRed);
    c.insertText(QStringLiteral("答案与评析：错题本"), bold);
    InsertPicture(&edit, filled(120, 50, QColor(80, 160, 230)), QStringLiteral("PIC"));
    edit.show();
    // Until the window is exposed nothing is sure to be laid out and painted, and the image
    // grabbed next could be incomplete.
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    const QImage shot = edit.grab().toImage();
    QTemporaryDir temp;
    // Without the variable the picture goes into a temporary folder that disappears at the end of
    // the test.
    const QString dir = qEnvironmentVariable("KX_SCREENSHOT_DIR", temp.path());
    QVERIFY(shot.save(dir + "/part_editor_offscreen.png"));
    // The Chinese characters have glyphs in the fonts the editor falls back to.
    QFontMetrics metrics(edit.document()->defaultFont());
    // A character passes if either the default font or the named serif font has a glyph for it.
    for (QChar ch : QStringLiteral("已知函数答案错题本"))
        QVERIFY(metrics.inFontUcs4(ch.unicode()) ||
                QFontMetrics(QFont(QStringLiteral("Noto Serif CJK SC"))).inFontUcs4(ch.unicode()));
    // The picture is shown at its own size: its blue fills a 120 × 50 area.
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(80, 160, 230))
                ++blue;
    // Nine tenths of 6000 pixels is 5400. A picture scaled down to 100 × 42 would cover only 4200
    // and fail, while a few covered or blended pixels do no harm.
    QVERIFY2(blue >= 120 * 50 * 9 / 10, qPrintable(QString::number(blue)));
}

void TestPartEditor::marksAreViewOnly() {
    PartEditor edit;
    edit.setPartStyle(&m_style);
    edit.resize(300, 120);
    edit.insertPlainText(QStringLiteral("一行\n两行"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // The saved bytes are taken before the marks go on, so the comparison below covers everything
    // that is stored, not just the text.
    const QByteArray before = edit.savePart();
    const QImage plain = edit.grab().toImage();
    edit.setShowSpecialCharacters(true);
    const QImage marked = edit.grab().toImage();
    // Proves that the marks are really drawn; without it the checks below would pass even if the
    // switch did nothing.
    QVERIFY(plain != marked);
    QVERIFY(edit.savePart() == before);
    QVERIFY(!edit.document()->toPlainText().contains(QStringLiteral("¶")));
}

void TestPartEditor::spellingMarksOnlyWhenEnabled() {
    PartEditor edit;
    edit.setSpellChecker(&m_checker);
    QTest::keyClicks(&edit, QStringLiteral("helo world"));
    edit.insertPlainText(QStringLiteral(" 中文"));
    // A checker alone marks nothing; spelling must also be switched on.
    QCOMPARE(markedWords(edit.document()->firstBlock()), QStringList());
    edit.setSpellingEnabled(true);
    // Switching on marks text that is already there, and the Chinese words are left alone.
    QCOMPARE(markedWords(edit.document()->firstBlock()), QStringList{QStringLiteral("helo")});
    // Typed after switching on, so the marks have to follow each change without a further call.
    QTest::keyClicks(&edit, QStringLiteral(" wrold"));
    QCOMPARE(markedWords(edit.document()->firstBlock()),
             (QStringList{QStringLiteral("helo"), QStringLiteral("wrold")}));
    // The marks are no part of the document.
    for (auto it = edit.document()->firstBlock().begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().underlineStyle(), QTextCharFormat::NoUnderline);
    edit.setSpellingEnabled(false);
    QCOMPARE(markedWords(edit.document()->firstBlock()), QStringList());
}

void TestPartEditor::suggestionsInCheckersOrder() {
    PartEditor edit;
    edit.setSpellChecker(&m_checker);
    edit.setSpellingEnabled(true);
    edit.setPlainText(QStringLiteral("teh answer"));
    // Any position inside the word will do; 1 is between "t" and "e".
    placeCursor(edit, 1);
    QMenu menu;
    QVERIFY(edit.fillSpellingMenu(&menu));
    // Filling the menu also selects the word, which is what a chosen suggestion then replaces.
    QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("teh"));
    const QString custom = dictionaryFolder() + "custom/";
    // A second checker on the same two files supplies the expected list, so the test holds
    // whichever words the dictionary suggests.
    Hunspell reference(QFile::encodeName(custom + "en_US.aff").constData(),
                       QFile::encodeName(custom + "en_US.dic").constData());
    QStringList expected;
    for (const std::string& s : reference.suggest("teh"))
        expected << QString::fromStdString(s);
    // With a single suggestion the order would prove nothing.
    QVERIFY(expected.size() > 1);
    QStringList shown;
    for (QAction* a : menu.actions())
        shown << a->text();
    QCOMPARE(shown, expected);
    // Choosing one replaces the word.
    menu.actions().first()->trigger();
    // Only the marked word changes; the rest of the line stays.
    QCOMPARE(edit.toPlainText(), expected.first() + QStringLiteral(" answer"));
}

void TestPartEditor::noSuggestionGivesDisabledEntry() {
    PartEditor edit;
    edit.setSpellChecker(&m_checker);
    edit.setSpellingEnabled(true);
    // A jumble of letters that is near no English word, so the checker has nothing to suggest.
    edit.setPlainText(QStringLiteral("qzxqjkvbw"));
    placeCursor(edit, 3);
    QMenu menu;
    // The result says that the caret is on a misspelled word, not that there are suggestions. The
    // menu then holds one greyed entry in their place.
    QVERIFY(edit.fillSpellingMenu(&menu));
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("（不需要更正）"));
    QVERIFY(!menu.actions().first()->isEnabled());
}

void TestPartEditor::caretOffMarkedWordLeavesMenuEmpty() {
    PartEditor edit;
    edit.setSpellChecker(&m_checker);
    edit.setSpellingEnabled(true);
    edit.setPlainText(QStringLiteral("right wrogn 中文"));
    QMenu menu;
    // A leftover entry: the menu must be emptied even when the call returns false.
    menu.addAction(QStringLiteral("old"));
    placeCursor(edit, 2); // a known word
    QVERIFY(!edit.fillSpellingMenu(&menu));
    QVERIFY(menu.actions().isEmpty());
    // "right" takes positions 0 to 4, "wrogn" 6 to 10 and the Chinese 12 and 13, so 13 lies
    // between the two Chinese characters and 7 inside "wrogn".
    placeCursor(edit, 13); // Chinese
    QVERIFY(!edit.fillSpellingMenu(&menu));
    edit.setSpellingEnabled(false);
    placeCursor(edit, 7); // misspelled, but spelling is off
    QVERIFY(!edit.fillSpellingMenu(&menu));
}

void TestPartEditor::pasteImage() {
    PartEditor edit;
    edit.setPartStyle(&m_style);
    edit.insertPlainText(QStringLiteral("前"));
    QMimeData data;
    data.setImageData(filled(7, 5, Qt::red));
    edit.pasteFrom(&data);
    QVERIFY(HasPicture(edit.document()));
    // The picture was pasted behind the text, so it is the last item.
    const int index = PartItems::list(*edit.document()).last().index;
    const PartPicture p = *PartItems::picture(*edit.document(), index);
    // A bare image has no file form of its own, so it is stored as PNG, and it gets no name.
    QVERIFY(p.isPng());
    QVERIFY(p.name.isEmpty());
    QCOMPARE(p.image().size(), QSize(7, 5));
}

void TestPartEditor::copyPasteBetweenEditorsKeepsPictures() {
    PartEditor from, to;
    from.insertPlainText(QStringLiteral("甲 "));
    PartPicture p;
    p.name = QStringLiteral("ID-JPEG");
    p.tag = QStringLiteral("t1");
    p.vAlign = PictureVAlign::AbsBottom;
    // The buffer writes straight into the picture's bytes, so the JPEG is complete before the
    // store takes it below.
    QBuffer buf(&p.bytes);
    buf.open(QIODevice::WriteOnly);
    filled(9, 9, Qt::green).save(&buf, "JPEG");
    const QString key = PictureStore::of(from.document())->add(p.bytes);
    from.textCursor().insertImage(PictureFormat::make(key, p));
    from.insertPlainText(QStringLiteral(" 乙"));
    from.selectAll();
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(from.selectionMimeData());
    // The private format is what carries name, tag, alignment and the original bytes across; the
    // checks below depend on it.
    QVERIFY(data->hasFormat(PartEditor::partMimeType()));
    to.insertPlainText(QStringLiteral("<>"));
    // Between the two brackets, so a paste that lands elsewhere or replaces them shows in the
    // text.
    placeCursor(to, 1);
    to.pasteFrom(data.get());
    // A picture counts as one character in the text, U+FFFC.
    QCOMPARE(to.toPlainText(), QStringLiteral("<甲 \uFFFC 乙>"));
    // Item 0 is the text in front of the picture, item 1 the picture itself.
    const PartPicture pasted = *PartItems::picture(*to.document(), 1);
    QCOMPARE(pasted.name, p.name);
    QCOMPARE(pasted.tag, p.tag);
    QCOMPARE(pasted.vAlign, p.vAlign);
    // Encoding a JPEG again would change its bytes, so equality means they were passed on as they
    // are.
    QVERIFY(pasted.bytes == p.bytes);
}

void TestPartEditor::pasteHtmlTakesInlinePicturesOnly() {
    QTemporaryDir dir;
    const QString file = dir.filePath("local.png");
    // The local file really exists, so its absence from the result means it was left out on
    // purpose and not just missing.
    QVERIFY(filled(4, 4, Qt::blue).save(file));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    filled(6, 3, Qt::yellow).save(&buf, "PNG");
    const QString html =
        QStringLiteral("<p><b>粗体</b> text <img src=\"data:image/png;base64,%1\"/>"
                       "<img src=\"file://%2\"/><img src=\"http://127.0.0.1:9/x.png\"/></p>")
            .arg(QString::fromLatin1(png.toBase64()), file);
    PartEditor edit;
    QMimeData data;
    data.setHtml(html);
    edit.pasteFrom(&data);
    QList<PartPicture> pictures;
    for (const PartItem& item : PartItems::list(*edit.document()))
        if (item.kind == PartItemKind::Picture)
            pictures << *PartItems::picture(*edit.document(), item.index);
    // Of the three images only the one embedded in the HTML arrives, with its bytes unchanged; the
    // local file and the web address are not taken.
    QCOMPARE(pictures.size(), 1);
    QVERIFY(pictures.first().bytes == png);
    QVERIFY(edit.toPlainText().startsWith(QStringLiteral("粗体 text")));
    QCOMPARE(edit.document()->firstBlock().begin().fragment().charFormat().fontWeight(),
             int(QFont::Bold));
}

void TestPartEditor::pastePlainText() {
    PartEditor edit;
    QMimeData data;
    data.setText(QStringLiteral("第一行\n second"));
    edit.pasteFrom(&data);
    // The line break becomes a paragraph, and the space at the start of the second line is kept.
    QCOMPARE(edit.document()->blockCount(), 2);
    QCOMPARE(edit.toPlainText(), QStringLiteral("第一行\n second"));
}

void TestPartEditor::clickSelectsPicture() {
    PartEditor edit;
    edit.resize(400, 200);
    edit.insertPlainText(QStringLiteral("ab"));
    edit.insertPictureAtCursor(filled(60, 40, Qt::magenta));
    edit.insertPlainText(QStringLiteral("cd"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTextCursor left(edit.document()), right(edit.document());
    // "ab" takes positions 0 and 1 and the picture is the one character at 2, so 2 and 3 are the
    // caret places on its two sides.
    left.setPosition(2);
    right.setPosition(3);
    // The two caret rectangles together span the picture, so the centre of their union lies on it.
    const QRect r = edit.cursorRect(left).united(edit.cursorRect(right));
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QCOMPARE(edit.textCursor().selectionStart(), 2);
    QCOMPARE(edit.textCursor().selectionEnd(), 3);
    // A click on text only moves the caret.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                      edit.cursorRect(left).center() - QPoint(6, 0));
    // The click went six pixels left of the caret in front of the picture, which is on the "b".
    QVERIFY(!edit.textCursor().hasSelection());
}

void TestPartEditor::characterCommands() {
    PartEditor edit;
    edit.setPlainText(QStringLiteral("abcdef"));
    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    // Selects "bc" only, leaving "a" and "def" as the untouched rest.
    c.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    edit.toggleBold();
    edit.toggleItalic();
    edit.toggleUnderline();
    edit.toggleStrikeOut();
    edit.toggleSuperscript();
    edit.setFontColor(Qt::red);
    edit.setFontBackColor(Qt::yellow);
    QTextCursor probe(edit.document());
    // charFormat() describes the character before the position, so 2 reads the "b" and 5, further
    // down, the "e" outside the selection.
    probe.setPosition(2);
    QTextCharFormat f = probe.charFormat();
    QCOMPARE(f.fontWeight(), int(QFont::Bold));
    QVERIFY(f.fontItalic() && f.fontUnderline() && f.fontStrikeOut());
    QCOMPARE(f.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QCOMPARE(f.foreground().color(), QColor(Qt::red));
    QCOMPARE(f.background().color(), QColor(Qt::yellow));
    // Superscript and subscript are values of one property, so the second replaces the first.
    edit.toggleSubscript();
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
    // The selection is already bold, so the same command now takes it away.
    edit.toggleBold();
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal));
    probe.setPosition(5);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal)); // outside the selection
    edit.setParagraphAlignment(Qt::AlignHCenter);
    QCOMPARE(edit.document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
}

// Sizes move along a list of steps, and a size between two steps goes to its neighbours: 13 grows
// to 14 and shrinks to 12. Past the ends the rule changes: 72 grows by 10 to 82, 8 shrinks by 1 to
// 7. 1 is the smallest size, and it grows straight to 8.
void TestPartEditor::fontGrowAndShrink_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("grown");
    QTest::addColumn<int>("shrunk");
    QTest::newRow("14") << 14 << 16 << 12;
    QTest::newRow("between steps") << 13 << 14 << 12;
    QTest::newRow("72") << 72 << 82 << 48;
    QTest::newRow("8") << 8 << 9 << 7;
    QTest::newRow("1") << 1 << 8 << 1;
}

void TestPartEditor::fontGrowAndShrink() {
    QFETCH(int, from);
    QFETCH(int, grown);
    QFETCH(int, shrunk);
    PartEditor edit;
    edit.setPlainText(QStringLiteral("文字 text"));
    edit.selectAll();
    QTextCharFormat size;
    size.setFontPointSize(from);
    edit.textCursor().mergeCharFormat(size);
    edit.growFont();
    QTextCursor probe(edit.document());
    probe.setPosition(2);
    QCOMPARE(int(probe.charFormat().fontPointSize()), grown);
    // Puts the starting size back, so shrinking begins from it and not from the grown size.
    edit.textCursor().mergeCharFormat(size);
    edit.shrinkFont();
    probe.setPosition(2);
    QCOMPARE(int(probe.charFormat().fontPointSize()), shrunk);
}

void TestPartEditor::listsAndIndent() {
    PartEditor edit;
    edit.setPlainText(QStringLiteral("一\n二\n三"));
    edit.selectAll();
    edit.toggleNumbering();
    QTextBlock b = edit.document()->firstBlock();
    QVERIFY(b.textList());
    QCOMPARE(b.textList()->format().style(), QTextListFormat::ListDecimal);
    // One list over all three paragraphs, not one list each.
    QCOMPARE(b.textList()->count(), 3);
    edit.toggleNumbering();
    QVERIFY(!edit.document()->firstBlock().textList());
    edit.toggleBullets();
    QCOMPARE(edit.document()->lastBlock().textList()->format().style(), QTextListFormat::ListDisc);
    // The list may bring its own indent, so later values are counted from what is found here.
    const int base = edit.document()->firstBlock().blockFormat().indent();
    edit.indentMore();
    edit.indentMore();
    QCOMPARE(edit.document()->firstBlock().blockFormat().indent(), base + 2);
    QCOMPARE(edit.document()->lastBlock().blockFormat().indent(), base + 2);
    // base + 2 steps reach zero and the loop makes one more: with a base of 1 the indent is 3 and
    // gets 4 calls. The extra one shows that the indent stops at zero.
    for (int i = 0; i < base + 3; ++i)
        edit.indentLess();
    QCOMPARE(edit.document()->firstBlock().blockFormat().indent(), 0);
}

void TestPartEditor::clearFormatKeepsPicturesAndTables() {
    PartEditor edit;
    edit.setPartStyle(&m_style);
    QTextCursor c = edit.textCursor();
    QTextCharFormat loud;
    loud.setFontWeight(QFont::Bold);
    loud.setFontPointSize(30);
    loud.setForeground(Qt::red);
    c.insertText(QStringLiteral("粗 bold"), loud);
    // The editor's caret must follow the inserted text, or the picture would not come after it.
    edit.setTextCursor(c);
    edit.insertPictureAtCursor(filled(5, 5, Qt::black));
    c = edit.textCursor();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("x"), loud);
    // Nothing is selected, yet both the text run and the centred paragraph after it are reset.
    edit.clearFormat();
    const QList<PartItem> items = PartItems::list(*edit.document());
    // Clearing formats must spare the picture: an image is held by its character format, and
    // resetting that would lose it.
    QCOMPARE(std::count_if(items.cbegin(), items.cend(),
                           [](const PartItem& i) { return i.kind == PartItemKind::Picture; }),
             1);
    QVERIFY(HasPicture(edit.document()));
    QCOMPARE(edit.document()->rootFrame()->childFrames().size(), 1);
    const QTextCharFormat first = edit.document()->firstBlock().begin().fragment().charFormat();
    // Not merely plain values: no property at all may remain on the run.
    QVERIFY(first.properties().isEmpty());
    QCOMPARE(edit.document()->firstBlock().next().blockFormat().alignment(),
             m_style.blockFormat(0).alignment());
    QCOMPARE(edit.toPlainText().left(6), QStringLiteral("粗 bold"));
}

// In "a\nb\nc" the breaks sit at 1 and 3. Selecting 0 to 3 covers only the first and gives "a
// b\nc"; 2 to 4 covers only the second and gives "a\nb c". Each break becomes one space, so an
// empty line leaves two.
void TestPartEditor::joinLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom"); // -1: no selection
    QTest::addColumn<int>("selectTo");
    QTest::addColumn<QString>("joined");
    const QString soft(QChar::LineSeparator);
    QTest::newRow("LF") << "ab\ncd" << -1 << 0 << "ab cd";
    QTest::newRow("CR LF") << "ab\r\ncd" << -1 << 0 << "ab cd";
    QTest::newRow("CR") << "ab\rcd" << -1 << 0 << "ab cd";
    QTest::newRow("soft break") << "ab" + soft + "cd" << -1 << 0 << "ab cd";
    QTest::newRow("empty lines each give a space") << "a\n\nb" << -1 << 0 << "a  b";
    QTest::newRow("selection only") << "a\nb\nc" << 0 << 3 << "a b\nc";
    QTest::newRow("selection ending on a break") << "a\nb\nc" << 2 << 4 << "a\nb c";
    QTest::newRow("nothing to join") << "abc" << -1 << 0 << "abc";
}

void TestPartEditor::joinLines() {
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    PartEditor edit;
    edit.setPlainText(text); // no undo step
    // Read back from the editor because it turns CR LF and CR into its own line break; undo
    // returns to this form, not to the raw input.
    const QString before = edit.toPlainText();
    if (selectFrom >= 0) {
        QTextCursor c = edit.textCursor();
        c.setPosition(selectFrom);
        c.setPosition(selectTo, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
    }
    edit.joinLines();
    QTEST(edit.toPlainText(), "joined");
    // One undo must restore every break. With nothing to join there is no step to take back, and
    // the text simply stays the same.
    edit.undo(); // one step
    QCOMPARE(edit.toPlainText(), before);
}

void TestPartEditor::joinLinesKeepsPicturesAndTableCells() {
    PartEditor edit;
    QTextCursor c = edit.textCursor();
    c.insertText(QStringLiteral("图"));
    edit.setTextCursor(c);
    edit.insertPictureAtCursor(filled(5, 5, Qt::black));
    c = edit.textCursor();
    c.insertText(QStringLiteral("\n下一行"));
    QTextTable* table = c.insertTable(1, 2);
    // The break makes two paragraphs inside the cell, which must survive the joining.
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("x\ny"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("z"));
    edit.joinLines();
    QVERIFY(HasPicture(edit.document()));
    // The break right behind the picture has become a space and the picture is still in front of
    // it.
    QVERIFY(edit.toPlainText().startsWith(QStringLiteral("图") + QChar::ObjectReplacementCharacter +
                                          QStringLiteral(" 下一行")));
    QCOMPARE(edit.document()->rootFrame()->childFrames().size(), 1);
    QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QString("z"));
    // Had the cell's lines been joined, its first block would read "x y".
    QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().text(), QString("x"));
}

void TestPartEditor::undoRedo() {
    PartEditor edit;
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    edit.selectAll();
    edit.toggleBold();
    // Takes back the bold and leaves the typed text, so the two are separate steps.
    edit.undo();
    QTextCursor probe(edit.document());
    probe.setPosition(1);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal));
    edit.redo();
    probe.setPosition(1);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
}

void TestPartEditor::findAndReplace() {
    PartEditor edit;
    edit.setPlainText(QStringLiteral("Apple apple 苹果 apple"));
    placeCursor(edit, 0);
    // The first flag asks for matching case, and the third, used further down, searches upwards.
    FindOptions caseSensitive{true, false, false};
    QVERIFY(TextFinder::findNext(&edit, QStringLiteral("apple"), caseSensitive));
    // "Apple" fills 0 to 4 and differs in case, so the first match is at 6. The Chinese word is at
    // 12 and the last "apple" at 15.
    QCOMPARE(edit.textCursor().selectionStart(), 6);
    QVERIFY(TextFinder::findNext(&edit, QStringLiteral("apple"), caseSensitive));
    QCOMPARE(edit.textCursor().selectionStart(), 15);
    QVERIFY(TextFinder::findNext(&edit, QStringLiteral("apple"), caseSensitive)); // wraps round
    QCOMPARE(edit.textCursor().selectionStart(), 6);
    QVERIFY(TextFinder::findNext(&edit, QStringLiteral("苹果"), {}));
    // The last match is replaced; there is none after it.
    QVERIFY(!TextFinder::replaceNext(&edit, QStringLiteral("苹果"), QStringLiteral("梨"), {}));
    QCOMPARE(edit.toPlainText(), QStringLiteral("Apple apple 梨 apple"));
    QVERIFY(!TextFinder::findNext(&edit, QStringLiteral("banana"), {}));
    FindOptions up{false, false, true};
    // Inside the Chinese word, with a match on either side. Searching up must take the one at 6
    // and not the one at 15.
    placeCursor(edit, 13);
    QVERIFY(TextFinder::findNext(&edit, QStringLiteral("apple"), up));
    QCOMPARE(edit.textCursor().selectionStart(), 6);
}

void TestPartEditor::replaceAllIsOneUndoStep() {
    PartEditor edit;
    edit.setPlainText(QStringLiteral("ab ab AB"));
    // Without options "AB" matches too, which makes 3.
    QCOMPARE(TextFinder::replaceAll(&edit, QStringLiteral("ab"), QStringLiteral("甲乙"), {}), 3);
    QCOMPARE(edit.toPlainText(), QStringLiteral("甲乙 甲乙 甲乙"));
    // All three replacements come back with a single undo.
    edit.undo();
    QCOMPARE(edit.toPlainText(), QStringLiteral("ab ab AB"));
    // With case respected "AB" is left out and 2 remain.
    QCOMPARE(TextFinder::replaceAll(&edit, QStringLiteral("ab"), QStringLiteral("x"),
                                    {true, true, false}),
             2);
}

void TestPartEditor::findDialogReportsNotFound() {
    // The dialog is never handed this object, yet its messages arrive here, so creating it is
    // enough to put it in place. It has to exist before the dialog reports anything.
    ScriptedMessageService messages;
    PartEditor edit;
    edit.setPlainText(QStringLiteral("题目 question"));
    FindReplaceDialog dialog(FindReplaceDialog::Replace);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("替换"));
    dialog.setEditor(&edit);
    dialog.findEdit()->setText(QStringLiteral("答案"));
    dialog.findNext();
    // The search reports the missing text in a message and quotes it.
    QCOMPARE(messages.lastText(MessageService::Kind::Information),
             QStringLiteral("找不到“答案”。"));
    dialog.findEdit()->setText(QStringLiteral("question"));
    dialog.replaceEdit()->setText(QStringLiteral("问题"));
    dialog.replaceAll();
    QCOMPARE(edit.toPlainText(), QStringLiteral("题目 问题"));
    // The message carries the number of replacements, here 1.
    QCOMPARE(messages.lastText(MessageService::Kind::Information),
             QStringLiteral("已完成替换，共替换 1 处。"));
    QStringList buttons;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        buttons << b->text();
    QVERIFY(buttons.contains(QStringLiteral("全部替换(&A)")));
}

void TestPartEditor::insertSymbolDialog() {
    PartEditor edit;
    edit.insertPlainText(QStringLiteral("S = "));
    // Returns while the dialog is still open, so the test can look it up among the editor's
    // children.
    edit.showInsertSymbol();
    auto* dialog = edit.findChild<InsertSymbolDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("插入符号"));
    QVERIFY(dialog->selectSymbol(QStringLiteral("π")));
    // The button is found by its full label, "&" for the shortcut key included.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("插入(&I)"))
            b->click();
    QCOMPARE(edit.toPlainText(), QStringLiteral("S = π"));
    // Only symbols that the dialog offers can be chosen; others are refused.
    QVERIFY(!dialog->selectSymbol(QStringLiteral("Z")));
    // "&F" is the font box's Alt+F key, never a literal "&" on the screen.
    QLabel* fontLabel = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("字体(&F)："))
            fontLabel = label;
    QVERIFY(fontLabel);
    // The shortcut in a label works only through its buddy, so the label must point at the font
    // box.
    QVERIFY(qobject_cast<QFontComboBox*>(fontLabel->buddy()));
    dialog->close();
}

void TestPartEditor::findDialogTakesTheSelectionToBeTypedOver() {
    PartEditor edit;
    edit.setPlainText(QStringLiteral("甲乙丙"));
    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    edit.showFind();
    auto* dialog = edit.findChild<FindReplaceDialog*>();
    QVERIFY(dialog);
    // value(0) gives null when there is no line edit, and the next line reports that as a failure.
    auto* findEdit = dialog->findChildren<QLineEdit*>().value(0);
    QVERIFY(findEdit);
    QCOMPARE(findEdit->text(), QStringLiteral("乙"));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    findEdit->setFocus();
    QTest::keyClicks(findEdit, QStringLiteral("ab"));
    // The word taken over must be selected in the field; otherwise the typed letters would be
    // added to it.
    QCOMPARE(findEdit->text(), QStringLiteral("ab"));
    dialog->close();
}

void TestPartEditor::viewerShowsAndRefuses() {
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("预览 preview"));
    InsertPicture(&doc, filled(3, 3, Qt::red), QStringLiteral("V"));
    const QByteArray blob = PartDocumentWriter::save(doc);
    PartViewer viewer;
    QVERIFY(viewer.isReadOnly());
    QVERIFY(viewer.showPart(blob));
    QVERIFY(viewer.toPlainText().startsWith(QStringLiteral("预览 preview")));
    QVERIFY(HasPicture(viewer.document()));
    QString error;
    // Half a blob cannot be complete, so it must be refused with a message.
    QVERIFY(!viewer.showPart(blob.left(blob.size() / 2), &error));
    QVERIFY(!error.isEmpty());
    // A refused part leaves the viewer empty and does not keep the earlier one, so an old part
    // cannot pass for the new one.
    QVERIFY(viewer.document()->isEmpty());
}

// A part of several paragraphs, a list and a table, so that a view that kept the layout of what
// it showed before would be taller or wider than one that shows only this.
QByteArray longPart() {
    QTextDocument doc;
    QTextCursor c(&doc);
    for (int i = 0; i < 12; ++i) {
        c.insertText(QStringLiteral("第%1段：已知函数 f(x) = x² − 2x，求它在区间上的最小值。").arg(i));
        c.insertBlock();
    }
    // The loop ends on an empty paragraph, and this turns it into the list item.
    c.createList(QTextListFormat::ListDecimal);
    c.insertText(QStringLiteral("列表项"));
    c.insertBlock();
    c.insertTable(3, 3);
    return PartDocumentWriter::save(doc);
}

// A single paragraph, so one block is all that may be left after the long part.
QByteArray shortPart() {
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("答案：x = 1 时最小值为 −1。"));
    return PartDocumentWriter::save(doc);
}

void TestPartEditor::shownPartIsLaidOutAsAFreshViewShowsIt() {
    PartViewer reused, fresh;
    for (PartViewer* viewer : {&reused, &fresh}) {
        viewer->resize(420, 260);
        viewer->show();
    }
    QVERIFY(reused.showPart(longPart()));
    // Makes sure that the first part was really tall; otherwise nothing could be left over from
    // it.
    QVERIFY(reused.document()->documentLayout()->documentSize().height() > 200);
    // Painting the long part makes the view use its layout in full before the next part replaces
    // it.
    reused.grab();
    QVERIFY(reused.showPart(shortPart()));
    QVERIFY(fresh.showPart(shortPart()));
    QCOMPARE(reused.toPlainText(), fresh.toPlainText());
    // The view that has never shown anything else is the reference, first for the document size
    // and then pixel by pixel.
    QCOMPARE(reused.document()->documentLayout()->documentSize(),
             fresh.document()->documentLayout()->documentSize());
    QCOMPARE(reused.document()->blockCount(), 1);
    const QImage shown = reused.grab().toImage();
    QCOMPARE(shown, fresh.grab().toImage());
    shown.save(QDir::temp().filePath(QStringLiteral("part_viewer_reused.png")));
}

void TestPartEditor::emptiedViewShowsNothingWhateverChangedIt() {
    PartViewer viewer, fresh;
    for (PartViewer* view : {&viewer, &fresh}) {
        view->resize(300, 160);
        view->show();
    }
    // Clears the viewer and compares text and picture with a view that never had content. The
    // picture also catches remains that the document no longer holds.
    const auto emptied = [&] {
        viewer.clearPart();
        return viewer.document()->isEmpty() && viewer.toPlainText().isEmpty() &&
               viewer.grab().toImage() == fresh.grab().toImage();
    };
    QVERIFY(emptied());
    QVERIFY(emptied()); // already empty
    QVERIFY(viewer.showPart(shortPart()));
    QVERIFY(!viewer.toPlainText().isEmpty());
    QVERIFY(emptied());
    // From here the content comes in past showPart: by setPlainText, by a cursor and by another
    // document. clearPart must empty the view in each case, so it cannot rely on having seen the
    // change.
    viewer.setPlainText(QStringLiteral("别处写入"));
    QVERIFY(emptied());
    QTextCursor(viewer.document()).insertText(QStringLiteral("光标写入"));
    QVERIFY(emptied());
    auto* other = new QTextDocument(&viewer);
    other->setPlainText(QStringLiteral("另一份文档"));
    viewer.setDocument(other);
    QVERIFY(!viewer.toPlainText().isEmpty());
    QVERIFY(emptied());
    // A refused part must not confuse the next clearing either.
    QVERIFY(!viewer.showPart(shortPart().left(12)));
    QVERIFY(emptied());
}

void TestPartEditor::loadedPartIsEditedAndUndoneFromItsContent() {
    PartEditor edit;
    edit.resize(420, 260);
    edit.show();
    QVERIFY(edit.loadPart(longPart()));
    // Loading is not an edit: undo must not lead back to what was there before.
    QVERIFY(!edit.document()->isUndoAvailable());
    // The second load replaces the long part, so the edits below start from a view that has been
    // used.
    QVERIFY(edit.loadPart(shortPart()));
    const QString loaded = edit.toPlainText();
    placeCursor(edit, 0);
    QTest::keyClicks(&edit, QStringLiteral("new "));
    QCOMPARE(edit.toPlainText(), QStringLiteral("new ") + loaded);
    // The four typed characters form one step, and below it lies the loaded state with nothing
    // further to undo.
    edit.undo();
    QCOMPARE(edit.toPlainText(), loaded);
    QVERIFY(!edit.document()->isUndoAvailable());
    // The edit that follows is laid out at once: the view grows with the text typed.
    const qreal height = edit.document()->documentLayout()->documentSize().height();
    placeCursor(edit, loaded.size());
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(&edit, Qt::Key_Return);
    QVERIFY(edit.document()->documentLayout()->documentSize().height() > height);
}

void TestPartEditor::actionsWorkOnTheEditorTheyPointAt() {
    PartEditActions actions;
    // Without an editor to work on, the actions are greyed.
    QVERIFY(!actions.bold->isEnabled());
    PartEditor a, b;
    a.setPlainText(QStringLiteral("甲"));
    b.setPlainText(QStringLiteral("乙"));
    // Two editors exist and only this one is the target; the other must come out unchanged.
    actions.setEditor(&b);
    QVERIFY(actions.bold->isEnabled());
    b.selectAll();
    actions.bold->trigger();
    actions.alignCenter->trigger();
    QTextCursor probe(b.document());
    probe.setPosition(1);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(b.document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
    probe = QTextCursor(a.document());
    probe.setPosition(1);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Normal));
    // Takes back only the latest command, the alignment, and the paragraph returns to the left.
    actions.undo->trigger();
    QCOMPARE(b.document()->firstBlock().blockFormat().alignment(), Qt::AlignLeft);
    QCOMPARE(actions.bold->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
}

// Supplies main() with a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestPartEditor)
#include "test_part_editor.moc"
