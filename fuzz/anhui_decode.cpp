// Feeds arbitrary bytes to the decoders of the Anhui screens and the meter codec:
// as an accepted reply frame to 综合信息 and 特殊功能, as the identifier and data of
// a read reply to decode by identifier over 综合信息's item table, and as byte
// patterns, BCD values and monthly codes. Pure functions: no line, no clock.
//
// Input: the whole input is the frame; bytes 0..1 are also an identifier (DI1 DI0)
// with the rest as its data; up to the first 0x00 it is also a byte pattern whose
// data is what follows the 0x00.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/platform/Bytes.h"
#include "quarvel/anhui/AnHuiTeShuGongNeng.h"
#include "quarvel/anhui/AnHuiZhongHeXingXi.h"
#include "quarvel/anhui/AnHuiZhongHeXingXiItems.h"
#include "quarvel/link/MeterCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::Bytes input(data, data + size);

    quarvel::CAnHuiZhongHeXingXi info;
    info.decodeReply(input);
    quarvel::CAnHuiTeShuGongNeng special;
    special.applyReply(input);
    (void)quarvel::ParseReadReply(input);

    if (size >= 2) {
        const auto di = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
        const platform::Bytes rest(data + 2, data + size);
        (void)quarvel::DecodeByIdentifier(
            di, rest,
            [](std::uint16_t id) -> quarvel::Layout {
                const quarvel::zhonghe::ItemDef* item = quarvel::zhonghe::FindReadItem(id);
                return item ? quarvel::zhonghe::ReadLayout(*item) : quarvel::Layout{};
            },
            [](int, const QString& text) { (void)text.size(); });
        int month = 0;
        int column = 0;
        (void)quarvel::MonthCodes{0xD79F, 3, 11, 4}.find(di, month, column);
        (void)quarvel::ReplyBcdNumber(rest, data[0] % 16, data[1] % 16);
        (void)quarvel::ReplyDigits(rest, data[0] % 32, data[1] % 32);
    }

    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t end = all.find('\0');
    if (end != std::string_view::npos) {
        const platform::Bytes patternData(data + end + 1, data + size);
        (void)quarvel::RenderPattern(all.substr(0, end), patternData);
    }
    return 0;
}
