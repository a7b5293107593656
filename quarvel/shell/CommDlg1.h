#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "common/screen/Screen.h"

namespace quarvel {

// The communication settings dialog: the line keys of section "kvl485", the
// command-cycle keys, the alarm switch, and the device each port number means.
// Made afresh for every opening; stores nothing unless confirmed.
class CCommDlg1 final : public screen::Screen {
public:
    static constexpr int kPorts = 7;

    CCommDlg1();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    QString escapeButton() const override;
    // Reads the stored keys into the dialog's values.
    void opening() override;

    // True once 重新初始化 stored the values.
    bool confirmed() const { return m_confirmed; }

    // 默认值: the recommended timing and line control; stores nothing.
    void OnDefaults();
    // 重新初始化: stores every value (a command wait below 1000 ms stores 2000).
    bool OnConfirm();

    // The dialog's values, each bound to one control.
    int m_port = -1;   // index: COM1..COM7
    int m_baud = 0;    // index: 300 .. 14400
    int m_stop = 0;    // index: 1位, 1位半, 2位
    int m_data = -1;   // index: 6位, 7位, 8位
    int m_check = -1;  // index: 无校验 .. 空格校验
    bool m_dtrEnable = false;
    int m_dtrSend = 0;
    int m_dtrReceive = 0;
    bool m_rtsEnable = false;
    int m_rtsSend = 0;
    int m_rtsReceive = 0;
    int m_mlys = 800;
    int m_mmddsj = 2000;
    int m_zjys = 10;
    int m_receiveDelay = 500;
    int m_countFe = 4;
    int m_count16 = 0;
    int m_successCount = 1;
    int m_failureCount = 1;
    bool m_alarmBeep = false;
    std::array<QString, kPorts> m_devices;  // device of COM1..COM7
    // The serial devices present, looked up once per opening (not at every
    // rebuild of the controls).
    std::optional<QStringList> m_present;

private:
    bool m_confirmed = false;
};

}  // namespace quarvel
