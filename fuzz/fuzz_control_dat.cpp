// CONTROL.DAT comes from the packet: any bytes must read without a crash, and what was read must
// write out and read back the same.
#include "fuzz_check.h"
#include "packet/control_dat.h"
#include "packet/ndx_record.h"

#include <cstdint>

namespace {

// Compares number and name position by position, so the same conferences in another order count as
// different. The size test comes first because the loop indexes b by a's positions.
bool SameConferences(const ControlInfo &a, const ControlInfo &b) {
    if (a.Conferences.size() != b.Conferences.size())
        return false;
    for (qsizetype i = 0; i < a.Conferences.size(); ++i)
        if (a.Conferences[i].Number != b.Conferences[i].Number ||
            a.Conferences[i].Name != b.Conferences[i].Name)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const ControlDatResult r =
        ReadControlDat(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const ControlInfo &info = r.info;
    // The checks from here to the ok() test also bind a failed read. LastConf is a position, not a
    // count: three conferences give 2, none gives -1.
    Check(info.LastConf == int(info.Conferences.size()) - 1);
    Check(info.UserName.size() <= ControlInfo::kUserNameLength);
    Check(info.BbsId.isEmpty() || IsBareFileName(info.BbsId));
    for (qsizetype i = 0; i < info.Conferences.size(); ++i) {
        Check(info.Conferences[i].Number < kFirstPseudoConference);
        Check(info.Conferences[i].Index == i);
        Check(info.Conferences[i].Name.size() <= 255);
        // Even an empty conference name must yield something to show, within the table's name
        // length.
        const QByteArray shown = ConfTableName(info.Conferences[i].Name, true);
        Check(!shown.isEmpty() && shown.size() <= ConfEntry::kMaxNameLength);
    }
    // Only the welcome, news and goodbye entries are ever opened as files.
    for (int i = 0; i < ControlInfo::kFirstExtraEntry && i < info.TextFiles.size(); ++i)
        Check(info.TextFiles[i].isEmpty() || IsBareFileName(info.TextFiles[i]));
    // A refused file is a valid outcome, so the run ends here without the round trip.
    if (!r.ok())
        return 0;
    Check(info.TextFiles.size() == ControlInfo::kTextFileEntries);

    // The two readings are compared, not the bytes, since the formatted file may differ from the
    // input in layout.
    const ControlDatResult again = ReadControlDat(FormatControlDat(info));
    Check(again.ok());
    Check(SameConferences(info, again.info));
    Check(again.info.BbsName == info.BbsName && again.info.Serial == info.Serial &&
          again.info.BbsId == info.BbsId && again.info.UserName == info.UserName);
    Check(again.info.TextFiles == info.TextFiles);
    return 0;
}
