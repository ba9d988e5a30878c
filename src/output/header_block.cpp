/*
 * Lays out a message's header as two columns between two rules. Padded brings the left fields to
 * one width so that the right column lines up, and NumberText supplies the number in the shape the
 * form asks for.
 */
#include "output/header_block.h"

namespace {

constexpr int kFieldWidth = 33;
constexpr int kRuleWidth = 72;

// A field longer than the width is not cut; it pushes the right column out instead.
QByteArray Padded(QByteArrayView field) {
    return TrimField(field).leftJustified(kFieldWidth, ' ', false);
}

QByteArray NumberText(const HeaderBlockFields &f, HeaderBlockForm form) {
    if (f.Reply) {
        const QByteArray own = QByteArray::number(f.Header.LogicalNumber);
        // With the 7-character field, reply 12 is exported as "12" and five blanks but printed as
        // "12". The true cuts a longer number to the field.
        return form == HeaderBlockForm::Exported ? own.leftJustified(QwkHeader::kNumberSize, ' ', true) : own;
    }
    if (form == HeaderBlockForm::Printed)
        return TrimField(f.Header.Number);
    return f.Header.Number.leftJustified(QwkHeader::kNumberSize, ' ', true);
}

} // namespace

QList<QByteArray> HeaderBlock(const HeaderBlockFields &f, HeaderBlockForm form, bool switchToFrom) {
    const QwkHeader &h = f.Header;
    const QByteArray rule(kRuleWidth, '-');
    const QByteArray conf = "Conf: (" + QByteArray::number(h.Conference) + ") " + f.ConfName;
    const QByteArray stat = QByteArray("Stat: ") + (h.IsPrivate() ? "Private" : "Public");
    QList<QByteArray> lines;
    lines << rule;
    lines << "Date: " + Padded(h.Date) + "Msg # " + NumberText(f, form);
    const QByteArray to = "  To: " + Padded(h.To);
    const QByteArray from = "From: " + Padded(h.From);
    // A printed block ignores switchToFrom. The conference stays on the upper of the two lines and
    // the status on the lower, whichever name comes first.
    if (form == HeaderBlockForm::Printed || switchToFrom)
        lines << to + conf << from + stat;
    else
        lines << from + conf << to + stat;
    lines << "Subj: " + Padded(h.Subject) + "Read: " + (f.Read ? "Yes" : "No");
    lines << rule;
    return lines;
}
