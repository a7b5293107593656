#pragma once

#include <QString>

#include "common/platform/Bytes.h"

namespace quarvel {

using platform::Bytes;

// Which meters on the line take a frame sent to an address.
enum class AddressReach {
    One,        // one meter
    Broadcast,  // the broadcast address: every meter
    Wildcard,   // AA wildcard pairs: every meter whose address matches
};

enum class Framing {
    Dlt645,    // broadcast address six bytes 0x99
    Shanghai,  // broadcast address six bytes 0xFF
};

// The reach of an address header 0x68 A0..A5 0x68 (or of the six address bytes
// alone); a header without six address bytes counts as one meter.
AddressReach ReachOf(const Bytes& header, Framing framing = Framing::Dlt645);

// The question asked before a command that reaches every meter, naming the address;
// empty for an address that reaches one meter.
QString EveryMeterWarning(const Bytes& header, Framing framing = Framing::Dlt645);

// Guards one pass of writes, clears, password and meter-number commands that are
// not broadcast by their nature: when the frame's address reaches every meter on
// the line, the user is asked once per pass, with the address named, before
// anything is sent. Make one at the start of each pass.
class WriteGuard {
public:
    explicit WriteGuard(Framing framing = Framing::Dlt645) : m_framing(framing) {}

    // True when commands to this address may be sent: at once for one meter;
    // otherwise after the user agreed (asked only the first time in the pass; a
    // refusal holds for the rest of the pass).
    bool allow(const Bytes& header);

    // For a pass that asks "现在准备写数据，确定吗？" anyway: asks that question, or,
    // when the address reaches every meter, one question that also names the
    // address. The answer then covers the pass (allow() does not ask again).
    bool confirmWrite(const Bytes& header, const QString& prompt);

private:
    bool ask(const QString& text, bool warning);

    Framing m_framing;
    bool m_asked = false;
    bool m_agreed = false;
};

}  // namespace quarvel
