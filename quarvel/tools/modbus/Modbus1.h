#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// One quantity of the Modbus meter: a float in a register pair.
struct ModbusItem {
    const char* caption;
    const char* unit;
};

// Reads up to 31 measured quantities of a Modbus RTU three-phase meter with one
// function-3 request spanning the first to the last ticked item.
class CModbus1 : public screen::Screen {
public:
    static constexpr int kItemCount = 31;
    static constexpr std::uint16_t kFirstRegister = 0x0421;
    static const std::array<ModbusItem, kItemCount> kItems;

    CModbus1();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void readData();
    void clearAll();

    // The register of item i: 0x0421 + 2 * i.
    static std::uint16_t registerOf(int item) {
        return static_cast<std::uint16_t>(kFirstRegister + 2 * item);
    }
    // The slave address of the address text: zero in front up to two digits ("5" is 0x05).
    static std::uint8_t slaveOf(const QString& text);

    // Fills the values from an accepted reply frame of the read that starts at
    // item `first`: four bytes per item; items past the frame's end keep theirs.
    void decodeFrame(const platform::Bytes& frame, int first, int count);

private:
    void handleReply(std::uint8_t slave, int first, int registers);

    QString m_address;
    std::array<bool, kItemCount> m_items{};
    std::array<QString, kItemCount> m_values;
};

}  // namespace quarvel
