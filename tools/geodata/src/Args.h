// Tiny "--name value" command-line reader shared by the data tools.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

namespace geodata {

// Takes the arguments strictly in pairs, so a value may itself begin with two dashes. A name
// without a value is refused, and a repeated name keeps its last value.
class Args {
 public:
  Args(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      std::string k = argv[i];
      if (k.rfind("--", 0) != 0 || i + 1 >= argc) throw std::runtime_error("bad argument: " + k);
      values_[k.substr(2)] = argv[++i];
    }
  }
  std::string get(const std::string& k) const {
    auto it = values_.find(k);
    if (it == values_.end()) throw std::runtime_error("missing argument --" + k);
    return it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace geodata
