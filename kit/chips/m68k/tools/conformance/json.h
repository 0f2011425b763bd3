// A small JSON reader for the test vectors: numbers, strings, arrays,
// objects, true/false/null. Values are parsed one at a time from a buffer,
// so a file of thousands of cases never has to be held as one tree.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace m68k::json {

struct Value {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  double number = 0;
  bool boolean = false;
  std::string string;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  const Value* find(std::string_view key) const {
    for (const auto& [name, value] : members)
      if (name == key) return &value;
    return nullptr;
  }
  const Value& operator[](std::string_view key) const {
    const Value* v = find(key);
    if (!v) throw std::runtime_error("missing key " + std::string(key));
    return *v;
  }
  const Value& operator[](size_t i) const { return items.at(i); }
  uint32_t u32() const { return uint32_t(int64_t(number)); }
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' ||
                                   text_[pos_] == '\t'))
      ++pos_;
  }
  bool atEnd() {
    skipSpace();
    return pos_ >= text_.size();
  }
  // Consumes c if it is next.
  bool take(char c) {
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }

  Value parse() {
    Value v;
    skipSpace();
    if (pos_ >= text_.size()) fail("unexpected end");
    char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      v.type = Value::Type::kObject;
      if (take('}')) return v;
      do {
        skipSpace();
        std::string key = parseString();
        expect(':');
        v.members.emplace_back(std::move(key), parse());
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++pos_;
      v.type = Value::Type::kArray;
      if (take(']')) return v;
      do v.items.push_back(parse());
      while (take(','));
      expect(']');
    } else if (c == '"') {
      v.type = Value::Type::kString;
      v.string = parseString();
    } else if (text_.substr(pos_, 4) == "true") {
      pos_ += 4;
      v.type = Value::Type::kBool;
      v.boolean = true;
    } else if (text_.substr(pos_, 5) == "false") {
      pos_ += 5;
      v.type = Value::Type::kBool;
    } else if (text_.substr(pos_, 4) == "null") {
      pos_ += 4;
    } else {
      v.type = Value::Type::kNumber;
      v.number = parseNumber();
    }
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
  }

  std::string parseString() {
    if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected string");
    ++pos_;
    std::string s;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\') {
        if (pos_ >= text_.size()) fail("bad escape");
        char e = text_[pos_++];
        switch (e) {
          case 'n': s += '\n'; break;
          case 't': s += '\t'; break;
          case 'r': s += '\r'; break;
          case 'b': s += '\b'; break;
          case 'f': s += '\f'; break;
          case 'u': {
            if (pos_ + 4 > text_.size()) fail("bad escape");
            unsigned code = unsigned(std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16));
            pos_ += 4;
            s += code < 0x80 ? char(code) : '?';
            break;
          }
          default: s += e; break;
        }
      } else {
        s += c;
      }
    }
    if (pos_ >= text_.size()) fail("unterminated string");
    ++pos_;
    return s;
  }

  double parseNumber() {
    size_t start = pos_;
    bool negative = false;
    if (pos_ < text_.size() && text_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    int64_t whole = 0;
    bool digits = false;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      whole = whole * 10 + (text_[pos_++] - '0');
      digits = true;
    }
    if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
      while (pos_ < text_.size() && (std::string_view("0123456789.eE+-").find(text_[pos_]) != std::string_view::npos))
        ++pos_;
      return std::stod(std::string(text_.substr(start, pos_ - start)));
    }
    if (!digits) fail("bad value");
    return double(negative ? -whole : whole);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace m68k::json
