#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// A command typed as text: each byte two upper-case hexadecimal digits, the
// bytes parted by one character each (normally a space, never a digit or a
// letter); blanks and line ends behind the last byte are ignored. The bytes, or
// nothing when a digit position holds another character, a separator is a digit
// or letter, or the last byte has only one digit.
std::optional<platform::Bytes> CommandBytes(const QString& text);
// The text with one byte appended in the form CommandBytes reads: the blanks
// behind the last byte dropped, a separator space where the text then ends with
// a digit, the two upper-case digits and a space. For a text CommandBytes accepts.
QString AppendCommandByte(const QString& text, std::uint8_t byte);
// The sum of the bytes modulo 256, and their exclusive or.
std::uint8_t CommandSum(const platform::Bytes& bytes);
std::uint8_t CommandXor(const platform::Bytes& bytes);

// "任意通讯命令": a frame typed as hexadecimal text, its sum or XOR appended on
// request, sent as typed; the reply is read as a frame of variable length and
// shown only as a traffic line.
class CFreeCommand : public screen::Screen {
public:
    explicit CFreeCommand(CProllenComm& comm);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    void appendSum();
    void appendXor();
    void send();

    QString m_command;

private:
    // The bytes of the command, or nothing after telling the user it is not one.
    std::optional<platform::Bytes> commandBytes();
    void append(std::uint8_t (*combine)(const platform::Bytes&));

    CProllenComm& m_comm;
};

}  // namespace prollen
