// Data tree: JSON text read into a read-only tree of plain values, for the game's data files.
//
// Implements:
//  - ParseData: the whole text into one document, or an error with the parser's message (without
//    any place in it) and the byte offset at which the text stops being valid;
//  - kinds null, object, list, string, boolean, fraction, whole number (unsigned 64-bit) and
//    negative whole number (signed 64-bit); a whole number too large for 64 bits is a fraction;
//  - an object's members in byte-wise key order (a key written twice keeps its last value), each
//    with its key, and look-up by key.
// Nothing here touches the file system: callers load the text themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DataDocument;
DataDocument ParseData(std::string_view text);

enum class DataKind {
  kNull,
  kObject,
  kList,
  kString,
  kBoolean,
  kFraction,
  kWhole,          // written without a minus sign, up to 2^64 - 1
  kNegativeWhole,  // written with a minus sign ("-0" included), down to -2^63
};

// One value of a document. Nodes live inside their DataDocument and are reached by reference.
// Reading a value of another kind gives its zero ("", false, 0), never undefined behaviour.
class DataNode {
 public:
  DataKind kind() const { return kind_; }
  bool isNumber() const {
    return kind_ == DataKind::kFraction || kind_ == DataKind::kWhole || kind_ == DataKind::kNegativeWhole;
  }

  // Items of a list, or members of an object (each with its key()); empty for other kinds.
  std::span<const DataNode> items() const { return {children_, count_}; }
  std::size_t size() const { return count_; }
  const DataNode& operator[](std::size_t i) const { return children_[i]; }  // i < size()
  // The member's name within its object; empty for list items and the root.
  const std::string& key() const { return key_; }
  // The member named key, or nullptr when this is no object or has no such member.
  const DataNode* Find(std::string_view key) const;

  const std::string& text() const { return text_; }  // a string's UTF-8 bytes
  bool boolean() const { return boolean_; }
  // Any number kind as a double (a whole number beyond 2^53 rounds).
  double number() const;
  std::uint64_t whole() const { return kind_ == DataKind::kWhole ? whole_ : 0; }
  std::int64_t negativeWhole() const { return kind_ == DataKind::kNegativeWhole ? negative_ : 0; }

 private:
  friend class DataDocument;
  friend DataDocument ParseData(std::string_view text);

  DataKind kind_ = DataKind::kNull;
  bool boolean_ = false;
  double fraction_ = 0;
  std::uint64_t whole_ = 0;
  std::int64_t negative_ = 0;
  std::string text_;
  std::string key_;
  const DataNode* children_ = nullptr;  // count_ consecutive nodes of the same document
  std::size_t count_ = 0;
};

// A parsed document: owns every node. Moving it keeps references to its nodes valid; it cannot
// be copied, since its nodes point at one another.
class DataDocument {
 public:
  DataDocument();
  DataDocument(DataDocument&&) = default;
  DataDocument& operator=(DataDocument&&) = default;
  DataDocument(const DataDocument&) = delete;
  DataDocument& operator=(const DataDocument&) = delete;

  bool ok() const { return error_.empty(); }
  // The top value; a null node when parsing failed.
  const DataNode& root() const { return nodes_.front(); }
  // Empty on success; otherwise what is wrong, such as "syntax error while parsing value -
  // unexpected ','; expected ..." or "number overflow parsing '1e400'".
  const std::string& error() const { return error_; }
  // 0-based byte offset in the text where it stops being valid (text.size() when it ends too
  // soon); absent on success and when the text is well-formed but holds a number no double can.
  std::optional<std::size_t> errorOffset() const { return errorOffset_; }

 private:
  friend DataDocument ParseData(std::string_view text);

  std::vector<DataNode> nodes_;  // the root first; each node's items lie together
  std::string error_;
  std::optional<std::size_t> errorOffset_;
};

// Reads the whole of text as one JSON value. Nesting depth is bounded by memory, not the stack.
DataDocument ParseData(std::string_view text);

}  // namespace platform
