#include "uPinYinOperate.h"

#include "LegacyTextCodec.h"


#include <algorithm>
#include <array>
#include <cerrno>

// ---- password text

namespace {

constexpr int base64LineLength = 76;

} // namespace

QString EncodePassword(const QString& input) {
    const QByteArray base64 = input.toUtf8().toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < base64.size(); at += base64LineLength) {
        if (at > 0)
            lines += "\r\n";
        lines += base64.mid(at, base64LineLength);
    }
    return QString::fromLatin1(lines);
}

QString DecodePassword(const QString& input) {
    QByteArray base64 = input.toLatin1();
    base64.replace("\r", "").replace("\n", "");
    return QString::fromUtf8(QByteArray::fromBase64(base64));
}

// ---- pinyin initials

namespace {

// The characters D8A1 to F7FE (GB2312 level 2, ordered by radical): one row per lead byte, one
// letter per trail byte A1 to FE.
constexpr int level2FirstLead = 0xD8;
constexpr int level2LastLead = 0xF7;
constexpr int rowLength = 94;
constexpr std::array<const char*, level2LastLead - level2FirstLead + 1> level2Rows = {
    // Lead byte D8
    "CJWGNSPGCGNESYPBTYYZDXYKYGTDJNMJQMBSGZSCYJSYYZPGKBZGYCYWYKGKLJSWKPJQHYZWDDZLSGMRYPYWWCCKZNKYD"
    "G",
    // Lead byte D9
    "TTNJJEYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJZXDTTSQZYCDXXHGCKBPHFFSSYYBGMXLPBYLLLHL"
    "X",
    // Lead byte DA
    "SPZMYJHSOJNGHDZQYKLGJHXGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZCDJEWQJBDZBXGZNZCPWHKXHQKMWFBPB"
    "Y",
    // Lead byte DB
    "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJJSDCSBBQBEFSJYHXWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYB"
    "N",
    // Lead byte DC
    "PTSDKDYLHGYMYLCXPYCJNDQJWXQXFYYFJLEJBZRXCCQWQQSBZKYMGPLBMJRQCFLNYMYQMSQYRBCJTHZTQFRXQHXMJJCJL"
    "X",
    // Lead byte DD
    "QGJMSHZKBSWYEMYLTXFSYDSGLYCJQXSJNQBSCTYHBFTDCYZDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLC"
    "L",
    // Lead byte DE
    "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNMCYKLDYXZPWLGGSMTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZ"
    "H",
    // Lead byte DF
    "ZXLZCGHPXZHZNYTDSBCJKDLZAYFMYDLEBBGQYZKXGLDNDNYSKJSHDLYXBCGHXYPKDQMMZNGMMCLGWZSZXZJFZNMLZZTHC"
    "S",
    // Lead byte E0
    "YDBDLLSCDDNLKJYKJSYCJLKOHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPCJOQLCDHJJYSPRCHNKNNLHLYYQYHWZPTCZ"
    "G",
    // Lead byte E1
    "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYDCPCXYHLXCHYZJQSQQAGMNYXPFRKSSBJLYX"
    "Y",
    // Lead byte E2
    "SYGLNSCMHCWWMNZJJLXXHCHSYD "
    "CTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLYSDCCWZOCWKCCSBNHCPDYZNFCYYTYCKX",
    // Lead byte E3
    "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQHZPQSQSCFYMMDMGBWHWLGSLLYSDLMLXPTHM"
    "J",
    // Lead byte E4
    "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTC"
    "L",
    // Lead byte E5
    "SLDCLRPBHZHXYYFHBBGDMYCNQQWLQHJJZYWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSLXHTZKZJECXJCJNMFBYCSFYWY"
    "B",
    // Lead byte E6
    "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPABCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJXJYZHW"
    "K",
    // Lead byte E7
    "YPSGXFZFCDKHJGXDLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZSJCZYDJWBMJKLDDPMJEGXYHYLXHLQYQHKYC"
    "W",
    // Lead byte E8
    "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRLZGQTGJHHGJLJAXFGFJZSLCFDQ"
    "Z",
    // Lead byte E9
    "LCLGJDJCSNCLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKJZYZHLYSZQLZN"
    "W",
    // Lead byte EA
    "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYGHZMYCNQSYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQS"
    "B",
    // Lead byte EB
    "GBMMCJSSCLPQPDXCDYYKYWCJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJAFYZDJCNMWESCYGLBTZCGMS"
    "S",
    // Lead byte EC
    "LLYXQSXSBSJSBBGGGHFJLYPMZJNLYYWDQSHZXTYYWHMCYHYWDBXBTLMSYYYFSXJCSDXXLHJHF "
    "SXZQHFZMZCZTQCXZXRTT",
    // Lead byte ED
    "DJHNNYZQQMNQDMMGLYDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCZJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSY"
    "N",
    // Lead byte EE
    "SPRSKMKMPCKLGDBQTFZSWTFGGLYPLLJZHGJJGYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYCDYKZDDHQ"
    "H",
    // Lead byte EF
    "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLK"
    "R",
    // Lead byte F0
    "ZJSNFRGJHXPDHYJYBZGDLJCSEZGXLBLHYXTWMABCHECMWYJYZLLJJYHLGBDJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJ"
    "S",
    // Lead byte F1
    "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYYJYYCNRJMPDJGKLCLJBCTBJDDBBLBLCZQRPPXJCGLZCSHLTOLJNMDDDLNGKAQHQ"
    "H",
    // Lead byte F2
    "JHYKHEZNMSHRP "
    "QQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM",
    // Lead byte F3
    "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYJDJJZZHQPDSZGLSTJBCKBXYQZJSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLD"
    "G",
    // Lead byte F4
    "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYXZQQYDFQJJLZZNZJCDGZY"
    "G",
    // Lead byte F5
    "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNPQCJPFCZLCLZXBDMXMPHJSG"
    "Z",
    // Lead byte F6
    "GSZZQLYLWTJPFSYASMCJBTZYYCWMYTCSJJLQCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNDSZFDEQFHB"
    "S",
    // Lead byte F7
    "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQH"
    "Z",
};

// The characters B0A1 to D7FE (GB2312 level 1, ordered by reading): where each letter begins
// and ends. 参 (B2CE) is read "shen" among the "c" readings.
struct LetterRange {
    char letter;
    int first;
    int last;
};
constexpr std::array<LetterRange, 24> level1Ranges = {{
    {'S', 0xB2CE, 0xB2CE}, // checked first: it lies inside the range of C
    {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9},
    {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6},
    {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
    {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9}, {'Q', 0xC6DA, 0xC8BA},
    {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
    {'X', 0xCEF4, 0xD1B8}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7FE},
}};

constexpr int firstTrail = 0xA1;
constexpr int lastTrail = 0xFE;

char level1Letter(int code) {
    for (const LetterRange& range : level1Ranges)
        if (code >= range.first && code <= range.last)
            return range.letter;
    return 0;
}

// The letter of a whole row when one letter's range holds all of it, else 0.
char level1RowLetter(int lead) {
    const char letter = level1Letter(lead * 256 + firstTrail);
    for (int trail = firstTrail + 1; trail <= lastTrail; ++trail)
        if (level1Letter(lead * 256 + trail) != letter)
            return 0;
    return letter;
}

bool isGbkLead(uchar byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool isGbkTrail(uchar byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

} // namespace

char GetPinYinInitial(uchar lead, uchar trail) {
    if (lead < 0xB0 || lead > level2LastLead)
        return 0;
    const bool trailInRow = trail >= firstTrail && trail <= lastTrail;
    if (lead >= level2FirstLead) {
        if (!trailInRow)
            return 0;
        return level2Rows[lead - level2FirstLead][trail - firstTrail];
    }
    if (!trailInRow)
        return level1RowLetter(lead);
    return level1Letter(lead * 256 + trail);
}

QByteArray GetPinYinInitials(const QByteArray& gbk) {
    QByteArray initials;
    const qsizetype n = gbk.size();
    qsizetype at = 0;
    while (at < n - 1) {
        const auto byte = static_cast<uchar>(gbk[at]);
        if (byte < 0x80) {
            initials += char(byte);
            at += 1;
        } else if (isGbkLead(byte) && isGbkTrail(static_cast<uchar>(gbk[at + 1]))) {
            if (const char initial = GetPinYinInitial(byte, static_cast<uchar>(gbk[at + 1])))
                initials += initial;
            at += 2;
        } else {
            at += 1; // a broken byte: dropped, so that the text after it keeps its letters
        }
    }
    if (at == n - 1)
        initials += gbk[at];
    return initials;
}

QString pinYinInitialsOf(const QString& text) {
    QByteArray initials = GetPinYinInitials(LegacyTextCodec::toGbk(text));
    initials.removeIf([](char c) { return static_cast<uchar>(c) >= 0x80; });
    return QString::fromLatin1(initials);
}
