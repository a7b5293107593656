/*
 * Turns the text item table into TableEntry values, and builds identifiers and BCD values for
 * items generated in bulk. parseItemTable strips comments and blanks, then hands each remaining
 * line to parseLine. It stops at the first failure and reports a line number counted from one.
 * Entries reach out only when every line parses.
 */
#include "ItemTable.h"

#include <QRegularExpression>
#include <QStringList>

namespace sim {

namespace {

// -1 lets appendHexPairs reject a non-digit with a single check on both nibbles.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Appends the pairs of one token; false when it is not an even run of hex digits.
bool appendHexPairs(const QString& token, Bytes& out) {
    // Odd lengths are refused first, so token[i + 1] always stays in range.
    if (token.size() % 2 != 0) return false;
    for (qsizetype i = 0; i < token.size(); i += 2) {
        const int high = hexValue(token[i]);
        const int low = hexValue(token[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

bool parseLine(const QString& line, TableEntry& entry, QString& reason) {
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    const QStringList tokens = line.split(kBlanks, Qt::SkipEmptyParts);
    // Only trimmed, non-empty lines arrive here, so at least one token exists.
    const QString& di = tokens.front();
    Bytes diBytes;
    if (di.size() != 4 || !appendHexPairs(di, diBytes)) {
        reason = QStringLiteral("\"%1\" is not a four-digit data identifier").arg(di);
        return false;
    }
    // "9010" gives the bytes 90 10, so di is 0x9010: DI1 in the high byte, as written.
    entry.di = static_cast<std::uint16_t>(diBytes[0] << 8 | diBytes[1]);
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        // "ro" may stand anywhere after the DI, in any letter case, and is not added to the data.
        if (tokens[i].compare(QStringLiteral("ro"), Qt::CaseInsensitive) == 0) {
            entry.writable = false;
            continue;
        }
        if (!appendHexPairs(tokens[i], entry.data)) {
            reason = QStringLiteral("\"%1\" is not a run of hexadecimal byte pairs").arg(tokens[i]);
            return false;
        }
        // Checked after each token, so the limit applies to the running total of all tokens on the
        // line.
        if (entry.data.size() > kMaxItemBytes) {
            reason = QStringLiteral("more than %1 data bytes").arg(kMaxItemBytes);
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseItemTable(const QString& text, std::vector<TableEntry>* out, QString* error) {
    std::vector<TableEntry> entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0) line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty()) continue;
        TableEntry entry;
        QString reason;
        if (!parseLine(line, entry, reason)) {
            if (error) *error = QStringLiteral("line %1: %2").arg(n + 1).arg(reason);
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (out) *out = std::move(entries);
    return true;
}

std::vector<std::uint16_t> identifierRun(std::uint16_t first, std::uint16_t last,
                                         std::uint16_t step) {
    std::vector<std::uint16_t> out;
    if (step == 0) return out;
    // The 32-bit counter lets di += step pass 0xFFFF and end the loop. A 16-bit counter would wrap
    // to 0 when last is 0xFFFF.
    for (std::uint32_t di = first; di <= last; di += step)
        out.push_back(static_cast<std::uint16_t>(di));
    return out;
}

std::vector<std::uint16_t> blockCodes(std::uint16_t first, int count) {
    std::vector<std::uint16_t> out;
    // Rounds first up to a code ending in F: 0xD7E0 and 0xD7EF both start at 0xD7EF.
    std::uint32_t di = first | 0x000F;
    while (static_cast<int>(out.size()) < count && di <= 0xFFFF) {
        // Codes whose second-to-last digit is F are stepped over without counting. Fewer than
        // count codes come back once 0xFFFF is passed.
        if ((di & 0x00F0) != 0x00F0) out.push_back(static_cast<std::uint16_t>(di));
        di += 0x10;
    }
    return out;
}

Bytes generatedValue(std::uint16_t di, const std::vector<int>& cellBytes) {
    Bytes out;
    for (std::size_t c = 0; c < cellBytes.size(); ++c) {
        std::uint64_t number = std::uint64_t{di} * 10 + c;
        for (int i = 0; i < cellBytes[c]; ++i) {
            // Two decimal digits per byte, low pair first. Cell 1 of 0x9010 (36880) is 368801,
            // which becomes 01 88 36 00 in four bytes. Higher digits are dropped.
            const auto pair = static_cast<std::uint8_t>(number % 100);
            out.push_back(static_cast<std::uint8_t>((pair / 10) << 4 | pair % 10));
            number /= 100;
        }
    }
    return out;
}

}  // namespace sim
