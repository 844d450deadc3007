// Data tree: the JSON library's document copied into plain nodes, so that no caller sees it.
#include "platform/data_tree.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

using Json = nlohmann::json;

// The library's message without its "[json.exception...] parse error at ...:" prefix: the place
// is given as a byte offset instead.
std::string BareMessage(const std::string& what) {
  const auto start = what.find("] ");
  std::string rest = start == std::string::npos ? what : what.substr(start + 2);
  if (rest.rfind("parse error", 0) == 0) {
    if (const auto colon = rest.find(": "); colon != std::string::npos) rest = rest.substr(colon + 2);
  }
  return rest;
}

}  // namespace

const DataNode* DataNode::Find(std::string_view key) const {
  if (kind_ != DataKind::kObject) return nullptr;
  for (const DataNode& member : items()) {
    if (member.key_ == key) return &member;
  }
  return nullptr;
}

double DataNode::number() const {
  switch (kind_) {
    case DataKind::kFraction: return fraction_;
    case DataKind::kWhole: return static_cast<double>(whole_);
    case DataKind::kNegativeWhole: return static_cast<double>(negative_);
    default: return 0;
  }
}

DataDocument::DataDocument() : nodes_(1) {}

DataDocument ParseData(std::string_view text) {
  DataDocument doc;
  Json json;
  try {
    json = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // e.byte counts from 1 and points at the byte that broke the text.
    doc.errorOffset_ = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    doc.error_ = BareMessage(e.what());
    return doc;
  } catch (const Json::exception& e) {
    doc.error_ = BareMessage(e.what());
    return doc;
  }

  // Breadth first, so that each container's items are appended side by side; a loop rather than
  // recursion, so that deep nesting cannot exhaust the stack.
  std::vector<const Json*> sources{&json};
  std::vector<std::size_t> first(1, 0);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Json& j = *sources[i];
    {
      DataNode& n = doc.nodes_[i];  // taken before the array grows below
      switch (j.type()) {
        case Json::value_t::object: n.kind_ = DataKind::kObject; break;
        case Json::value_t::array: n.kind_ = DataKind::kList; break;
        case Json::value_t::string:
          n.kind_ = DataKind::kString;
          n.text_ = j.get_ref<const std::string&>();
          break;
        case Json::value_t::boolean:
          n.kind_ = DataKind::kBoolean;
          n.boolean_ = j.get<bool>();
          break;
        case Json::value_t::number_float:
          n.kind_ = DataKind::kFraction;
          n.fraction_ = j.get<double>();
          break;
        case Json::value_t::number_unsigned:
          n.kind_ = DataKind::kWhole;
          n.whole_ = j.get<std::uint64_t>();
          break;
        case Json::value_t::number_integer:  // the parser keeps these for a leading minus
          n.kind_ = DataKind::kNegativeWhole;
          n.negative_ = j.get<std::int64_t>();
          break;
        default: break;  // null; text never yields the library's binary or discarded values
      }
      n.count_ = j.is_structured() ? j.size() : 0;
      first[i] = doc.nodes_.size();
    }
    if (j.is_object()) {
      for (const auto& [key, value] : j.items()) {
        sources.push_back(&value);
        doc.nodes_.emplace_back().key_ = key;
        first.push_back(0);
      }
    } else if (j.is_array()) {
      for (const Json& item : j) {
        sources.push_back(&item);
        doc.nodes_.emplace_back();
        first.push_back(0);
      }
    }
  }
  // The node array no longer grows: its addresses are final.
  for (std::size_t i = 0; i < doc.nodes_.size(); ++i) {
    if (doc.nodes_[i].count_ > 0) doc.nodes_[i].children_ = doc.nodes_.data() + first[i];
  }
  return doc;
}

}  // namespace platform
