// Code-page conversion with the C library's iconv.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

#include <kestrel/platform/text_conversion.h>

namespace platform {
namespace {

// The converters made so far, closed when the program ends.
class Converters {
 public:
  ~Converters() {
    for (const auto& [key, converter] : made_) {
      if (converter != Failed()) iconv_close(converter);
    }
  }
  // The converter from one encoding to another, made on first use and kept.
  iconv_t Get(int codePage, bool toUtf8) {
    const auto key = std::make_pair(codePage, toUtf8);
    const auto found = made_.find(key);
    if (found != made_.end()) return found->second;
    char name[16];
    std::snprintf(name, sizeof name, "CP%d", codePage);
    const iconv_t made = toUtf8 ? iconv_open("UTF-8", name) : iconv_open(name, "UTF-8");
    made_.emplace(key, made);
    return made;
  }
  static iconv_t Failed() { return reinterpret_cast<iconv_t>(-1); }  // iconv_open's failure

 private:
  std::map<std::pair<int, bool>, iconv_t> made_;
};

iconv_t Converter(int codePage, bool toUtf8) {
  static Converters converters;
  return converters.Get(codePage, toUtf8);
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

bool Convert(int codePage, bool toUtf8, std::string_view in, std::string& out) {
  out.clear();
  if (!ConvertsCodePage(codePage)) return false;
  // The three code pages and UTF-8 all hold ASCII as it is; a run whose texts are all ASCII
  // need not load a converter at all.
  if (IsAscii(in)) {
    out.assign(in);
    return true;
  }
  const iconv_t cd = Converter(codePage, toUtf8);
  if (cd == Converters::Failed()) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  std::string buffer(in.size() * 4 + 4, '\0');
  char* source = const_cast<char*>(in.data());
  std::size_t sourceLeft = in.size();
  char* target = buffer.data();
  std::size_t targetLeft = buffer.size();
  // Every character of these code pages takes at most 3 bytes of UTF-8 and every UTF-8
  // character at most 1 byte of them, so the buffer cannot run out (E2BIG).
  if (iconv(cd, &source, &sourceLeft, &target, &targetLeft) == static_cast<std::size_t>(-1)) {
    return false;
  }
  out.assign(buffer.data(), buffer.size() - targetLeft);
  return true;
}

}  // namespace

bool ConvertsCodePage(int codePage) {
  return codePage == 437 || codePage == 850 || codePage == 866;
}

bool CodePageToUtf8(int codePage, std::string_view text, std::string& utf8) {
  return Convert(codePage, true, text, utf8);
}

bool Utf8ToCodePage(int codePage, std::string_view utf8, std::string& text) {
  return Convert(codePage, false, utf8, text);
}

}  // namespace platform
