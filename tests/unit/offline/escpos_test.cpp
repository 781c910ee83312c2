/*
 * Pins down the bytes sent to a receipt printer and the layout around them. The lowest level
 * checks single ESC/POS commands and the reduction of text to plain ASCII; above it, a
 * PrintDocument collects lines and escposJob turns them into one job for a given number of
 * columns. plainText gives a document as readable lines without commands, and a trip through JSON
 * must not change the job.
 */
#include "offline/escpos.h"
#include "offline/print_document.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// Appends number by number so that zero bytes are kept; a bare string literal would end at the
// first one.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
        out += static_cast<char>(value);
    return out;
}

TEST(Escpos, CommandsAreTheirBytes) {
    // The two size flags fill separate halves of one byte: 0x10 for the first and 0x01 for the
    // second, so both together give 0x11.
    const std::pair<std::string, std::string> cases[] = {
        {escpos::initialise(), bytes({0x1b, 0x40})},
        {escpos::codePage(0), bytes({0x1b, 0x74, 0x00})},
        {escpos::bold(true), bytes({0x1b, 0x45, 0x01})},
        {escpos::bold(false), bytes({0x1b, 0x45, 0x00})},
        {escpos::size(true, true), bytes({0x1d, 0x21, 0x11})},
        {escpos::size(true, false), bytes({0x1d, 0x21, 0x10})},
        {escpos::size(false, true), bytes({0x1d, 0x21, 0x01})},
        {escpos::size(false, false), bytes({0x1d, 0x21, 0x00})},
        {escpos::align(escpos::Align::Left), bytes({0x1b, 0x61, 0x00})},
        {escpos::align(escpos::Align::Center), bytes({0x1b, 0x61, 0x01})},
        {escpos::align(escpos::Align::Right), bytes({0x1b, 0x61, 0x02})},
        {escpos::feed(3), bytes({0x1b, 0x64, 0x03})},
        {escpos::partialCut(), bytes({0x1d, 0x56, 0x42, 0x00})},
        {escpos::drawerPulse(), bytes({0x1b, 0x70, 0x00, 0x19, 0xfa})},
        {escpos::statusQuery(), bytes({0x10, 0x04, 0x01})},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(Escpos, TextTheCodePageCannotShowIsWrittenAsNearestAscii) {
    // One character may become several, as ß becomes ss, and one without a substitute becomes a
    // single question mark however many UTF-8 bytes it has. Each control byte turns into a space,
    // so the two at the end of the note leave two spaces.
    const std::pair<std::string, std::string> cases[] = {
        {"Crème brûlée", "Creme brulee"},
        {"Jalapeño", "Jalapeno"},
        {"Straße", "Strasse"},
        {"Smørrebrød", "Smorrebrod"},
        {"€ 5 · £ 3 · ₹ 320", "EUR 5 ? GBP 3 ? INR 320"},
        {"“Chef’s” special – hot…", "\"Chef's\" special - hot..."},
        {"½ portion", "1/2 portion"},
        {"Tea 🍵", "Tea ?"},
        {"寿司", "??"},
        // Control bytes in a note never reach the printer as commands.
        {"no\x1b"
         "p onion\x10\x04",
         "no p onion  "},
        {"INR 320.00", "INR 320.00"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(escpos::printable(text), expected) << text;
}

PrintDocument smallTicket() {
    PrintDocument ticket;
    // The flags after the text are bold and double size; left out, they give normal text.
    ticket.text("Main Street", true, false, escpos::Align::Center)
        .text("KOT 42", true, true)
        .rule()
        .pair("2 x Paneer tikka", "INR 320.00")
        .text("Note: extra spicy, no onion, well done please");
    return ticket;
}

TEST(PrintDocument, JobBytesAtBothWidths) {
    const std::string head = bytes({0x1b, 0x40, 0x1b, 0x74, 0x00});
    const std::string tail = bytes({0x1d, 0x56, 0x42, 0x00, 0x10, 0x04, 0x01});
    const std::string center = bytes({0x1b, 0x61, 0x01});
    const std::string left = bytes({0x1b, 0x61, 0x00});
    const std::string boldOn = bytes({0x1b, 0x45, 0x01});
    const std::string boldOff = bytes({0x1b, 0x45, 0x00});
    const std::string large = bytes({0x1d, 0x21, 0x11});
    const std::string normal = bytes({0x1d, 0x21, 0x00});
    // Style commands appear just where the style changes: the second line stays bold, so boldOn is
    // not repeated. The pair has 16 and 10 characters, leaving 6 spaces at 32 columns and 22 at
    // 48. At 32 columns the note breaks after 28 characters because the next word would need 33.
    const std::pair<int, std::string> cases[] = {
        {32, head + center + boldOn + "Main Street\n" + left + large + "KOT 42\n" + boldOff +
                 normal + std::string(32, '-') + "\n" + "2 x Paneer tikka      INR 320.00\n" +
                 "Note: extra spicy, no onion,\nwell done please\n" + tail},
        {48, head + center + boldOn + "Main Street\n" + left + large + "KOT 42\n" + boldOff +
                 normal + std::string(48, '-') + "\n" + "2 x Paneer tikka" + std::string(22, ' ') +
                 "INR 320.00\n" + "Note: extra spicy, no onion, well done please\n" + tail},
    };
    for (const auto& [columns, expected] : cases)
        EXPECT_EQ(escposJob(smallTicket(), columns, false, false), expected) << columns;
}

TEST(PrintDocument, ReprintAndDrawerPulse) {
    PrintDocument receipt;
    receipt.text("Paid");
    // The drawer pulse goes out before any text. The banner's centring, bold and size are all
    // undone before the document's own first line.
    EXPECT_EQ(escposJob(receipt, 32, true, true),
              bytes({0x1b, 0x40, 0x1b, 0x74, 0x00, 0x1b, 0x70, 0x00, 0x19, 0xfa, 0x1b, 0x61, 0x01,
                     0x1b, 0x45, 0x01, 0x1d, 0x21, 0x11}) +
                  "*** REPRINT ***\n" +
                  bytes({0x1b, 0x61, 0x00, 0x1b, 0x45, 0x00, 0x1d, 0x21, 0x00}) + "Paid\n" +
                  bytes({0x1d, 0x56, 0x42, 0x00, 0x10, 0x04, 0x01}));
}

TEST(PrintDocument, LongLinesWrapAndNothingIsCutOff) {
    PrintDocument document;
    // The name wraps to a last line of 16 characters; the 16 of the amount would then fill all 32
    // columns without a space between, so it gets its own line. Double-size characters take two
    // columns each, hence 16 to a line.
    document.pair("1 x A dish with a remarkably long name indeed", "INR 1,234,567.00")
        .text("Supercalifragilisticexpialidocious-and-more", false, true)
        .text("Thanks", false, false, escpos::Align::Right);
    EXPECT_EQ(plainText(document, 32), "1 x A dish with a remarkably\n"
                                       "long name indeed\n"
                                       "                INR 1,234,567.00\n"
                                       "Supercalifragili\n"
                                       "sticexpialidocio\n"
                                       "us-and-more\n"
                                       "                          Thanks\n");
}

TEST(PrintDocument, KeepsItsLayoutThroughJson) {
    PrintDocument document = smallTicket();
    document.opensDrawer = true;
    const PrintDocument copy = documentFromJson(documentJson(document));
    EXPECT_EQ(documentJson(copy), documentJson(document));
    // Compares the job as well, since a layout property missing from the JSON would be missing on
    // both sides of the comparison above.
    EXPECT_EQ(escposJob(copy, 48, false, true), escposJob(document, 48, false, true));
}

} // namespace
} // namespace brovana::test
