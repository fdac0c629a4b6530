// The warnings of the scenario parser, in the character set of the script.
#include "script/parser_messages.h"

#include "fs/encoding.h"

namespace korvane {

namespace {

// Only Shift_JIS output is converted, to code page 932; EUC-JP and UTF-8 scripts both get the
// UTF-8 text unchanged.
std::string Localise(std::string_view utf8, ECharset charset) {
    return charset == ECharset::ShiftJis ? Utf8ToCp932(utf8) : std::string(utf8);
}

// The switch returns for every enumerator listed, so the empty string after it is reached only for
// a value outside them, such as a cast integer; ParserMessage then yields an empty warning.
const char* MessageText(EParserMessage message) {
    switch (message) {
    case EParserMessage::LineTagWithoutTagIni:
        return "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
    case EParserMessage::LineTagNotDefined:
        return "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
               "不足しているため、無視されます。";
    case EParserMessage::ElseIfWithoutIf: return "elseif に対応する if が見つかりません。";
    case EParserMessage::ElseIfAfterElse: return "else の次に elseif がきています。";
    case EParserMessage::ElseWithoutIf: return "else に対応する if が見つかりません。";
    case EParserMessage::ElseAfterElse: return "else の次に else がきています。";
    case EParserMessage::EndIfWithoutIf: return "/if に対応する if が見つかりません。";
    case EParserMessage::EndLoopWithoutLoop: return "/loop に対応する loop が見つかりません。";
    case EParserMessage::ScpSupportBadMode: return "&scpsupport modeパラメータが不正です。";
    case EParserMessage::IfNeverClosed: return "if に対応する /if が見つかりません。";
    case EParserMessage::LoopNeverClosed: return "loop に対応する /loop が見つかりません。";
    case EParserMessage::UnclosedTag: return "[ に対応する ] が見つかりません。タグは無視されます。";
    case EParserMessage::UnclosedQuote: return "\" に対応する \" が見つかりません。タグは無視されます。";
    case EParserMessage::ZeroByte: return "NUL バイト (0x00) が見つかりました。無視されます。";
    }
    return "";
}

}  // namespace

std::string ParserMessage(EParserMessage message, ECharset charset) {
    return Localise(MessageText(message), charset);
}

// Any charset other than Shift_JIS or EUC-JP is named as UTF-8.
std::string InvalidByteMessage(uint8_t byte, ECharset charset) {
    const char* name = charset == ECharset::ShiftJis ? "Shift_JIS" : charset == ECharset::EucJp ? "EUC-JP" : "UTF-8";
    const char* digits = "0123456789ABCDEF";
    // The byte is written as two uppercase hex digits from its high and low nibbles; for example,
    // 0xA5 gives digits[10] 'A' and digits[5] '5', so the text is "0xA5".
    std::string hex = {'0', 'x', digits[byte >> 4], digits[byte & 15]};
    return Localise(std::string(name) + " として不正なバイト " + hex + " が見つかりました。", charset);
}

// The two fixed parts are localised separately and the name is placed between them unconverted, so
// the name keeps the script's own bytes.
std::string UnknownDirectiveMessage(std::string_view name, ECharset charset) {
    return Localise("未知のプリプロセッサ ", charset) + std::string(name) +
           Localise(" が見つかりました。無視されます。", charset);
}

}  // namespace korvane
