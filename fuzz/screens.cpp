// Drives the screens of both programs as a user would, with a meter that answers
// every request with the input's bytes: picks a screen of Quarvel or Prollen from
// its catalog, ticks a chosen set of its boxes and radio entries, presses buttons
// (entering the child windows they open, and closing them so their values are
// handed back), and closes the screen with its hand-overs. Every reply goes
// through the real link's checks into the screen's decoders, on an in-memory line
// with a virtual clock, so no wait is real.
//
// Input: choices (program, screen, boxes, buttons, answers to questions) are taken
// from the end of the input; the replies from its start, one per request:
//   header byte: bits 0-1 how the reply is made (0 the bytes as they are,
//                1 a DL/T 645 reply to the request around them, with the request's
//                address, identifier and a right checksum, 2 the same with the
//                error bit set, 3 a Modbus reply with a right CRC),
//                bits 2-5 the delay before it arrives (4 ms steps)
//   length byte, then that many bytes.
// Once the replies are used up the host asks the running pass to stop, as Stop does.
#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/platform/UserHost.h"
#include "common/screen/Screen.h"
#include "prollen/app/screens/ProllenCatalog.h"
#include "prollen/link/ProllenComm.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/QuarvelScreens.h"

namespace {

using platform::Bytes;

constexpr int kMaxPresses = 4;
constexpr int kMaxDepth = 3;

// A meter that answers each request with the next reply of the input.
class FuzzMeter final : public platform::LineDevice {
public:
    // The input of the run under way; a new run starts with nothing pending.
    void start(FuzzedDataProvider& input) {
        m_input = &input;
        m_request.clear();
        m_idlePolls = 0;
        m_exhausted = false;
    }

    void onHostByte(std::uint8_t byte, std::int64_t, platform::MemoryLine&) override {
        if (m_request.size() < 512) m_request.push_back(byte);
        m_idlePolls = 0;
    }

    void onHostPoll(std::int64_t tickMs, platform::MemoryLine& line) override {
        if (line.pendingToHost() > 0) return;
        // A request was written; or the host listens without asking (a GPS receiver
        // sends on its own), so after a while of listening something arrives anyway.
        if (m_request.empty() && ++m_idlePolls < 20) return;
        m_idlePolls = 0;
        if (!m_input || m_input->remaining_bytes() < 2) {
            m_exhausted = true;
            return;
        }
        const std::uint8_t header = m_input->ConsumeIntegral<std::uint8_t>();
        const std::size_t length = m_input->ConsumeIntegral<std::uint8_t>();
        const std::vector<std::uint8_t> body = m_input->ConsumeBytes<std::uint8_t>(length);
        Bytes reply;
        switch (header & 3) {
            case 1:
            case 2:
                reply = dlt645Reply(body, (header & 3) == 2);
                break;
            case 3:
                reply = modbusReply(body);
                break;
            default:
                break;
        }
        if (reply.empty()) reply.assign(body.begin(), body.end());
        m_request.clear();
        line.deliverToHost(reply, tickMs + ((header >> 2) & 0x0F) * 4);
    }

    bool exhausted() const { return m_exhausted; }

private:
    // 68 A0..A5 68 C L DATA CS 16 with the request's address, preamble and identifier.
    Bytes dlt645Reply(const std::vector<std::uint8_t>& body, bool error) const {
        const Bytes& q = m_request;
        for (std::size_t i = 0; i + 9 < q.size(); ++i) {
            if (q[i] != 0x68 || q[i + 7] != 0x68) continue;
            Bytes reply(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(i));  // preamble
            const std::size_t start = reply.size();
            reply.insert(reply.end(), q.begin() + static_cast<std::ptrdiff_t>(i),
                         q.begin() + static_cast<std::ptrdiff_t>(i + 8));
            reply.push_back(static_cast<std::uint8_t>(q[i + 8] | (error ? 0xC0 : 0x80)));
            Bytes data;
            const std::size_t requestData = q[i + 9];
            for (std::size_t k = 0; k < 2 && k < requestData && i + 10 + k < q.size(); ++k)
                data.push_back(q[i + 10 + k]);
            for (const std::uint8_t b : body) data.push_back(static_cast<std::uint8_t>(b + 0x33));
            if (data.size() > 255) data.resize(255);
            reply.push_back(static_cast<std::uint8_t>(data.size()));
            reply.insert(reply.end(), data.begin(), data.end());
            std::uint8_t sum = 0;
            for (std::size_t k = start; k < reply.size(); ++k) sum += reply[k];
            reply.push_back(sum);
            reply.push_back(0x16);
            if (q.size() >= 2 && q[q.size() - 1] == 0x16 && q[q.size() - 2] == 0x16)
                reply.push_back(0x16);
            return reply;
        }
        return {};
    }

    // Slave, function, byte count, data, CRC-16 (low byte first).
    Bytes modbusReply(const std::vector<std::uint8_t>& body) const {
        if (m_request.size() < 2) return {};
        Bytes reply{m_request[0], m_request[1],
                    static_cast<std::uint8_t>(std::min<std::size_t>(body.size(), 255))};
        reply.insert(reply.end(), body.begin(), body.end());
        std::uint16_t crc = 0xFFFF;
        for (const std::uint8_t b : reply) {
            crc ^= b;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        reply.push_back(static_cast<std::uint8_t>(crc >> 8));
        return reply;
    }

    FuzzedDataProvider* m_input = nullptr;
    Bytes m_request;
    int m_idlePolls = 0;
    bool m_exhausted = false;
};

// Shows nothing; answers questions from the input; stops a pass once the replies are used up.
class FuzzHost final : public platform::UserHost {
public:
    explicit FuzzHost(const FuzzMeter& meter) : m_meter(meter) {}
    void start(FuzzedDataProvider& input) { m_input = &input; }
    void showStatus(const QString& text, int) override { (void)text.size(); }
    void message(const QString& text, const QString&, platform::MessageIcon) override {
        (void)text.size();
    }
    bool confirm(const QString&, const QString&, platform::MessageIcon) override {
        return m_input && m_input->ConsumeBool();
    }
    void traffic(bool, const Bytes&) override {}
    bool stopRequested() const override { return m_meter.exhausted(); }

private:
    FuzzedDataProvider* m_input = nullptr;
    const FuzzMeter& m_meter;
};

// Ticks boxes and picks radio and list entries as the input says, each through its
// change hook as a window would, leaving greyed and shown-only controls alone.
void setControls(const std::vector<screen::Control>& controls, FuzzedDataProvider& input) {
    for (const screen::Control& c : controls) {
        if (!c.visible || !c.isEnabled()) continue;
        if (c.kind == screen::ControlKind::Check && c.checked) {
            const bool wanted = input.ConsumeBool();
            if (wanted == *c.checked) continue;
            *c.checked = wanted;
        } else if ((c.kind == screen::ControlKind::Radio || c.kind == screen::ControlKind::List) &&
                   c.number && !c.choices.isEmpty()) {
            const int choice = input.ConsumeIntegralInRange<int>(-1, c.choices.size() - 1);
            if (choice < 0 || choice == *c.number) continue;
            *c.number = choice;
        } else {
            continue;
        }
        if (c.edited) c.edited();
    }
}

// Presses buttons of a shown screen; a child window is entered, used and closed.
// The controls and buttons are taken once per opening, as a window builds them.
// Returns false once a button closed the screen.
bool useScreen(screen::Screen& s, FuzzedDataProvider& input, int depth) {
    s.opening();
    const std::vector<screen::Control> controls = s.controls();
    const std::vector<screen::Button> buttons = s.buttons();
    setControls(controls, input);
    if (buttons.empty()) return true;
    const int presses = input.ConsumeIntegralInRange<int>(1, kMaxPresses);
    for (int p = 0; p < presses && input.remaining_bytes() > 0; ++p) {
        const screen::Button& button =
            buttons[input.ConsumeIntegralInRange<std::size_t>(0, buttons.size() - 1)];
        if (button.role == screen::ButtonRole::OpenChild) {
            if (depth >= kMaxDepth || !button.openChild) continue;
            screen::Screen* child = button.openChild();
            if (!child) continue;
            useScreen(*child, input, depth + 1);
            if (button.childClosed) button.childClosed(child);
            continue;
        }
        if (button.handler) button.handler();
        if (button.role == screen::ButtonRole::Close) return false;
        if (input.ConsumeBool()) setControls(controls, input);
    }
    return true;
}

// Closes a screen as its close box does: the button Escape presses.
void escape(screen::Screen& s) {
    const QString caption = s.escapeButton();
    if (caption.isEmpty()) return;
    for (const screen::Button& b : s.buttons())
        if (b.role != screen::ButtonRole::OpenChild && b.caption == caption && b.handler) {
            b.handler();
            return;
        }
}

void driveScreen(screen::ScreenCatalog& catalog,
                 const std::vector<screen::ScreenEntry>& entries, FuzzedDataProvider& input) {
    if (entries.empty()) return;
    const screen::ScreenEntry& entry =
        entries[input.ConsumeIntegralInRange<std::size_t>(0, entries.size() - 1)];
    catalog.entryOpening(entry);
    screen::Screen* shown = entry.open();
    if (!shown) return;
    if (useScreen(*shown, input, 0)) escape(*shown);
    if (entry.closed) entry.closed(shown);
}

// Settings that start empty at every run, so a run depends on its input alone.
class FuzzSettings final : public platform::SettingsStore {
public:
    int readInt(const QString& section, const QString& key, int def) override {
        const auto it = m_values.find({section, key});
        if (it == m_values.end()) return def;
        bool ok = false;
        const int value = it->second.toInt(&ok);
        return ok ? value : def;
    }
    QString readText(const QString& section, const QString& key, const QString& def) override {
        const auto it = m_values.find({section, key});
        return it == m_values.end() ? def : it->second;
    }
    bool writeInt(const QString& section, const QString& key, int value) override {
        m_values[{section, key}] = QString::number(value);
        return true;
    }
    bool writeText(const QString& section, const QString& key, const QString& value) override {
        m_values[{section, key}] = value;
        return true;
    }
    bool contains(const QString& section, const QString& key) override {
        return m_values.count({section, key}) > 0;
    }
    void clear() { m_values.clear(); }

private:
    std::map<std::pair<QString, QString>, QString> m_values;
};

// A program's line, link and catalog, made once and kept, as the program keeps them
// while it runs (building every screen at each run would cost more than the run).
// What a run leaves behind (settings, bytes still on the line, logs) is cleared after
// it, so runs stay independent and each frees what it allocated.
struct Line {
    Line() : host(meter), line(clock) { line.attach(&meter); }
    ~Line() { line.attach(nullptr); }
    // One run on a screen of the catalog, then the clearing up.
    void drive(screen::ScreenCatalog& catalog, const std::vector<screen::ScreenEntry>& entries,
               FuzzedDataProvider& input) {
        meter.start(input);
        host.start(input);
        driveScreen(catalog, entries, input);
        finish();
    }
    void finish() {
        clock.advance(600000);  // whatever is still on its way has arrived
        line.hostPort().purgeInput();
        line.clearHistory();
        settings.clear();
    }
    platform::VirtualClock clock;
    FuzzSettings settings;
    FuzzMeter meter;
    FuzzHost host;
    platform::MemoryLine line;
};

std::vector<screen::ScreenEntry> available(screen::ScreenCatalog& catalog) {
    std::vector<screen::ScreenEntry> entries;
    for (screen::ScreenEntry& e : catalog.entries())
        if (e.available()) entries.push_back(std::move(e));
    return entries;
}

struct QuarvelRun : Line {
    QuarvelRun()
        : sound(clock),
          comm(line.hostPort(), clock, settings, host, sound),
          binding(comm),
          entries(available(catalog)) {
        comm.OpenPort();
    }
    void run(FuzzedDataProvider& input) {
        drive(catalog, entries, input);
        comm.ClearTrafficLog();
    }
    platform::SilentSound sound;
    quarvel::CCommunication comm;
    quarvel::CommBinding binding;
    quarvel::QuarvelScreens catalog;
    std::vector<screen::ScreenEntry> entries;
};

struct ProllenRun : Line {
    ProllenRun()
        : comm(line.hostPort(), clock, settings, host),
          binding(comm),
          catalog(comm),
          entries(available(catalog)) {
        comm.OpenPort();
    }
    void run(FuzzedDataProvider& input) { drive(catalog, entries, input); }
    prollen::CProllenComm comm;
    prollen::ProllenBinding binding;
    prollen::ProllenCatalog catalog;
    std::vector<screen::ScreenEntry> entries;
};

}  // namespace

// Run options this target is made for, placed before the caller's own (a later flag
// wins, so the command line can still set them):
// - the plain schedule (-entropic=0): entropic's per-feature bookkeeping took a third
//   of every run here, whose runs touch thousands of features each;
// - no leak check after each input (-detect_leaks=0): the screens keep their values
//   between runs, as in the programs, so an input often allocates more than it frees
//   without leaking, and each such input was run again under a heap scan. LeakSanitizer
//   still checks the whole heap when the process ends;
// - no rereading of the corpus folder every second (-reload=0): only another process
//   fuzzing into the same folder would add to it, and rereading took a twentieth.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    static char entropic[] = "-entropic=0";
    static char leaks[] = "-detect_leaks=0";
    static char reload[] = "-reload=0";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (*argc > 0 ? 1 : 0), {entropic, leaks, reload});
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_screens";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    static QuarvelRun quarvel;
    static ProllenRun prollen;

    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        quarvel.run(input);
    else
        prollen.run(input);
    return 0;
}
