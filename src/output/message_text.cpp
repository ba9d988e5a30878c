/*
 * Turns a stored message into text in one of two ways. The header fields are resolved first, since
 * they give the kludge length and the UTF-8 flag that every later read needs. A raw quote then
 * joins the lines as the reader yields them, while the normal view reads the message twice: once
 * to settle colour mode and header hiding, and again to pass the lines through the filter into
 * DisplayLines.
 */
#include "output/message_text.h"

#include "packet/headers_dat.h"
#include "read/message_access.h"
#include "read/message_fields.h"
#include "read/reader_core.h"

#include <QIODevice>

const QByteArray kDeletedReplyBanner1 =
    "@X4F****************************************************************\r\n"
    "****             @X4ETHIS MESSAGE HAS BEEN DELETED              @X4F****\r\n";
const QByteArray kDeletedReplyBanner2 =
    "****                                                        ****\r\n"
    "****     @X4EPRESS THE DELETE KEY TO UNDELETE THIS MESSAGE      @X4F****\r\n"
    "****************************************************************@X07\r\n\r\n";

QByteArray PlainMessageText(QIODevice &file, const QwkHeader &head, qint32 block,
                            const MessageTextSettings &s) {
    const BlocksField blocks = ReadBlocksField(head.Blocks);
    // A block count that cannot be read is taken as one block.
    const qint64 count = blocks.IsValid() ? blocks.count : 1;
    std::optional<LongFields> section;
    if (!s.Replies && s.Headers)
        section = s.Headers->SectionOfBlock(block);
    const MessageFields fields = ResolveFields(head, section, ReadTextStart(file, block, count));
    if (s.RawQuote) {
        QByteArray text;
        MessageTextReader reader(file, block, count, s.DoTextConversions, fields.KludgeLength, fields.Utf8);
        while (reader.ReadTextBlock())
            for (const QByteArray &line : reader.TakeLines())
                text += line + "\r\n";
        // The last block's blanks and NULs only pad it to its size.
        return text + reader.Rest();
    }

    // Read with the same arguments as the reader below, so that both passes see the same lines.
    const QList<QByteArray> prescan =
        PrescanLines(file, block, count, s.DoTextConversions, fields.KludgeLength, fields.Utf8);
    bool colourCodes = false;
    for (const QByteArray &line : prescan)
        if (line.contains("@X")) {
            colourCodes = s.UsePCBoardCodes;
            break;
        }
    // The filter works only if the first pass found where an Internet header ends.
    InternetHeaderFilter header(s.HideInternetHeader && InternetHeaderEnd(prescan).has_value(), s.Replies);

    DisplayLines model;
    model.SetEffects(s.DoEffects);
    model.SetHideInternetHeader(s.HideInternetHeader);
    model.SetMacros(s.Macros);
    model.SetColorMode(colourCodes);
    if (s.Replies && !head.IsActive()) {
        // The banner carries @X codes of its own, so colour mode goes on even if the message has
        // none.
        model.SetColorMode(true);
        model.AddText(kDeletedReplyBanner1);
        model.AddText(kDeletedReplyBanner2);
    }
    auto add = [&](const QByteArray &line) {
        if (header.Show(line))
            model.AddLine(line);
    };
    MessageTextReader reader(file, block, count, s.DoTextConversions, fields.KludgeLength, fields.Utf8);
    while (reader.ReadTextBlock())
        for (const QByteArray &line : reader.TakeLines())
            add(line);
    const QByteArray rest = reader.Rest();
    // The last line may lack a line end. An empty rest is skipped, as it would add an empty line.
    if (!rest.isEmpty())
        add(rest);
    return model.AllText();
}
