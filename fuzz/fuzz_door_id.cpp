// DOOR.ID comes from the packet: any bytes must read without a crash, and the key lines read must
// write out and read back the same.
#include "fuzz_check.h"
#include "packet/door_id.h"

#include <cstdint>

namespace {

bool IsUpperAscii(const QByteArray &text) {
    for (char c : text)
        if (c >= 'a' && c <= 'z')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const DoorId door = ReadDoorId(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    Check(IsUpperAscii(door.Door) && IsUpperAscii(door.ControlName));
    QList<DoorId::Entry> writable;
    for (const DoorId::Entry &e : door.Entries) {
        Check(!e.Key.contains('=') && !e.Value.contains('='));
        Check(!e.Key.contains('\n') && !e.Value.contains('\n') && !e.Key.contains('\r'));
        // Writing adds blanks around "="; a line that would pass 255 characters is cut on reading.
        if (e.Key.size() + e.Value.size() + 3 <= 255 && !e.Key.isEmpty())
            writable.append(e);
    }
    const DoorId again = ReadDoorId(FormatDoorId(writable));
    Check(again.Entries.size() == writable.size());
    for (qsizetype i = 0; i < writable.size(); ++i)
        Check(again.Entries[i].Key == writable[i].Key && again.Entries[i].Value == writable[i].Value);
    return 0;
}
