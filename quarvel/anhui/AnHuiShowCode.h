#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// Reads and writes which of 169 quantities an Anhui three-phase meter shows, for
// the automatic scroll list (D400) and the key-stepped list (D401): a 22-byte map,
// item n in bit n % 8 of byte n / 8.
class CAnHuiShowCode : public screen::Screen {
public:
    static constexpr int kItemCount = 169;
    static constexpr int kMapBytes = 22;

    CAnHuiShowCode();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void setSharedAddress(const QString& address) { m_address = address; }
    void setSharedPassword2(const QString& password) { m_password2 = password; }

    // Button handlers.
    void readData();
    void writeData();
    void selectAll();
    // After the mode choice changed: only that mode's default items stay ticked.
    void modeChosen();

    // The map of the ticked items; fills the boxes from a reply as the handler does.
    platform::Bytes displayMap() const;
    void decodeReply(const platform::Bytes& frame);

    bool ticked(int item) const { return m_items[static_cast<std::size_t>(item)]; }
    void setTicked(int item, bool on) { m_items[static_cast<std::size_t>(item)] = on; }
    int mode() const { return m_mode; }

private:
    void handleReply();
    void tickDefaults(int mode);
    std::uint16_t identifier() const;

    QString m_address;
    QString m_password2;
    int m_mode = 0;  // 0 自动显示 (D400), 1 按键显示 (D401)
    std::array<bool, kItemCount> m_items{};
    QString m_selectAllCaption;
};

}  // namespace quarvel
