#pragma once

#include <string>
#include <vector>

#include "common/platform/SerialPort.h"

namespace link_test {

// Passes everything to a real port, counts reads and can refuse line settings
// or report a note, as a platform port does for what it cannot carry out.
class ProbePort final : public platform::SerialPort {
public:
    explicit ProbePort(platform::SerialPort& inner) : m_inner(inner) {}

    bool open(const QString& device) override { return m_inner.open(device); }
    bool isOpen() const override { return m_inner.isOpen(); }
    void close() override { m_inner.close(); }
    bool getLine(platform::LineSettings& out) override { return m_inner.getLine(out); }
    bool setLine(const platform::LineSettings& settings) override {
        return !refuseLine && m_inner.setLine(settings);
    }
    bool writeByte(std::uint8_t byte) override {
        journal.push_back("write");
        return m_inner.writeByte(byte);
    }
    platform::ReadResult readByte(std::uint8_t& byte) override {
        ++reads;
        return m_inner.readByte(byte);
    }
    platform::ReadResult readByte(std::uint8_t& byte, int timeoutMs) override {
        ++reads;
        return m_inner.readByte(byte, timeoutMs);
    }
    bool setDtr(bool on) override {
        journal.push_back(on ? "dtr on" : "dtr off");
        return m_inner.setDtr(on);
    }
    bool setRts(bool on) override {
        journal.push_back(on ? "rts on" : "rts off");
        return m_inner.setRts(on);
    }
    bool drain() override {
        journal.push_back("drain");
        return m_inner.drain();
    }
    int takeParityErrors() override { return m_inner.takeParityErrors(); }
    void purgeInput() override { m_inner.purgeInput(); }
    void purgeOutput() override { m_inner.purgeOutput(); }
    void clearErrors() override { ++clearedErrors; }
    QString lastError() const override { return m_inner.lastError(); }
    QString note() const override { return noteText; }

    bool refuseLine = false;
    QString noteText;
    int reads = 0;
    // Writes, modem line changes and drains in the order the link made them.
    std::vector<std::string> journal;
    int clearedErrors = 0;

private:
    platform::SerialPort& m_inner;
};

}  // namespace link_test
