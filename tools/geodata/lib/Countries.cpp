#include "Countries.h"

#include "Bytes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>

namespace geodata {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Atlas entries without an ISO number, or sharing one, and the factbook entry they use.
struct AtlasFix {
  const char* atlasName;
  const char* name;
  const char* alpha2;    // may be ""
  const char* factbook;  // relative file, may be ""
};
constexpr AtlasFix kAtlasFixes[] = {
    {"Somaliland", "Somaliland", "", ""},
    {"Kosovo", "Kosovo", "XK", "europe/kv.json"},
    {"N. Cyprus", "Northern Cyprus", "", ""},
    {"Indian Ocean Ter.", "Australian Indian Ocean Territories", "", ""},
    {"Ashmore and Cartier Is.", "Ashmore and Cartier Islands", "", "australia-oceania/at.json"},
    {"Siachen Glacier", "Siachen Glacier", "", ""},
    {"Dhekelia", "Dhekelia", "", "europe/dx.json"},
    {"Akrotiri", "Akrotiri", "", "europe/ax.json"},
    {"USNB Guantanamo Bay", "Guantanamo Bay Naval Base", "", ""},
    {"Cyprus U.N. Buffer Zone", "Cyprus U.N. Buffer Zone", "", ""},
    {"Baikonur", "Baikonur", "", ""},
    {"Coral Sea Is.", "Coral Sea Islands", "", "australia-oceania/cr.json"},
    {"Spratly Is.", "Spratly Islands", "", "east-n-southeast-asia/pg.json"},
    {"Clipperton I.", "Clipperton Island", "", "north-america/ip.json"},
    {"Bajo Nuevo Bank", "Bajo Nuevo Bank", "", ""},
    {"Serranilla Bank", "Serranilla Bank", "", ""},
    {"Scarborough Reef", "Scarborough Reef", "", ""},
};

// Short names that read badly in a list.
const std::map<std::string, std::string> kNameFixes = {
    {"DRC", "Democratic Republic of the Congo"},
    {"Congo (Brazzaville)", "Republic of the Congo"},
    {"The Dominican", "Dominican Republic"},
    {"Svalbard (sometimes referred to as Spitsbergen, the largest island in the archipelago)", "Svalbard"},
    {"Falkland Islands (Islas Malvinas)", "Falkland Islands"},
};

// Factbook entries whose short form is "none" or missing.
const std::map<std::string, std::string> kMissingShortNames = {
    {"AE", "United Arab Emirates"}, {"CF", "Central African Republic"},
    {"FM", "Micronesia"},           {"IO", "British Indian Ocean Territory"},
    {"SH", "Saint Helena"},         {"CW", "Curacao"},
    {"SX", "Sint Maarten"},
};

std::string Text(const json& j, std::initializer_list<const char*> path) {
  const json* p = &j;
  for (const char* k : path) {
    if (!p->is_object() || !p->contains(k)) return {};
    p = &(*p)[k];
  }
  if (p->is_object() && p->contains("text") && (*p)["text"].is_string()) return (*p)["text"].get<std::string>();
  return {};
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

double ParseQuantity(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  std::string digits;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
      digits += c;
    else if (c != ',')
      break;
  }
  if (digits.empty()) return 0;
  double v = std::strtod(digits.c_str(), nullptr);
  std::string rest = text.substr(i, 10);
  if (rest.rfind(" million", 0) == 0)
    v *= 1e6;
  else if (rest.rfind(" billion", 0) == 0)
    v *= 1e9;
  return v;
}

bool ParseCoordinates(const std::string& text, double* lat, double* lon) {
  static const std::regex re(R"((\d+)\s+(\d+)\s+([NS]),\s*(\d+)\s+(\d+)\s+([EW]))");
  std::smatch m;
  if (!std::regex_search(text, m, re)) return false;
  *lat = (std::stod(m[1]) + std::stod(m[2]) / 60) * (m[3] == "S" ? -1 : 1);
  *lon = (std::stod(m[4]) + std::stod(m[5]) / 60) * (m[6] == "W" ? -1 : 1);
  return true;
}

std::string StripMarkup(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (char c : html) {
    if (c == '<')
      inTag = true;
    else if (c == '>' && inTag)
      inTag = false;
    else if (!inTag)
      out += c;
  }
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "}};
  for (auto [from, to] : kEntities) {
    size_t p = 0;
    while ((p = out.find(from, p)) != std::string::npos) {
      out.replace(p, std::strlen(from), to);
      p += std::strlen(to);
    }
  }
  // Collapse runs of white space left by removed tags.
  std::string clean;
  for (char c : out) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (c == ' ' && (clean.empty() || clean.back() == ' ')) continue;
    clean += c;
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

namespace {

CountryFacts ReadFacts(const std::string& path) {
  json d = json::parse(ReadFileText(path));
  CountryFacts f;
  std::string capital = Text(d, {"Government", "Capital", "name"});
  // Drop the notes some entries carry: "Jerusalem: note - ...", "Chisinau in Romanian (...)".
  for (const char* cut : {";", ":", " (", " in "}) capital = capital.substr(0, capital.find(cut));
  f.capital = capital == "none" ? "" : capital;
  f.background = StripMarkup(Text(d, {"Introduction", "Background"}));
  f.overview = StripMarkup(Text(d, {"Economy", "Economy - overview"}));
  f.population = ParseQuantity(Text(d, {"People and Society", "Population"}));
  f.areaTotal = ParseQuantity(Text(d, {"Geography", "Area", "total"}));
  f.areaLand = ParseQuantity(Text(d, {"Geography", "Area", "land"}));
  double lat, lon;
  std::string coords = Text(d, {"Geography", "Geographic coordinates"});
  if (coords.empty() && d.contains("Geography") && d["Geography"].contains("Geographic coordinates")) {
    // Countries with overseas parts list each; the metropolitan one is the country's centre.
    const json& c = d["Geography"]["Geographic coordinates"];
    if (c.is_object())
      for (auto it = c.begin(); it != c.end(); ++it)
        if (it.value().is_object() && it.value().contains("text") &&
            (coords.empty() || it.key().find("metropolitan") != std::string::npos))
          coords = it.value()["text"].get<std::string>();
  }
  if (ParseCoordinates(coords, &lat, &lon)) {
    f.lat = lat;
    f.lon = lon;
  }
  return f;
}

}  // namespace

CountryCatalog::CountryCatalog(const std::vector<std::string>& atlasNames, const std::vector<std::string>& atlasIds,
                               const std::string& isoJsonPath, const std::string& factbookDir) {
  json iso = json::parse(ReadFileText(isoJsonPath));
  for (const auto& e : iso.at("3166-1")) {
    std::string a2 = e.at("alpha_2").get<std::string>();
    isoName_[a2] = e.contains("common_name") ? e["common_name"].get<std::string>() : e.at("name").get<std::string>();
    numericToA2_[e.at("numeric").get<std::string>()] = a2;
  }
  // Factbook files by their internet code (the first one named in the entry).
  static const std::regex tld(R"(\.([a-z]{2})\b)");
  std::vector<fs::path> files;
  for (const auto& dir : fs::directory_iterator(factbookDir)) {
    if (!dir.is_directory() || dir.path().filename() == "meta" || dir.path().filename() == "world") continue;
    for (const auto& f : fs::directory_iterator(dir.path()))
      if (f.path().extension() == ".json") files.push_back(f.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    json d = json::parse(ReadFileText(f.string()));
    std::smatch m;
    std::string code = Text(d, {"Communications", "Internet country code"});
    if (!std::regex_search(code, m, tld)) continue;
    std::string a2 = Upper(m[1]);
    if (a2 == "UK") a2 = "GB";
    if (!factbookFile_.count(a2)) factbookFile_[a2] = f.string();
  }
  world_ = ReadFacts(factbookDir + "/world/xx.json");

  for (size_t i = 0; i < atlasNames.size(); ++i) {
    Country c;
    c.atlasIndex = static_cast<int>(i);
    const AtlasFix* fix = nullptr;
    for (const auto& f : kAtlasFixes)
      if (atlasNames[i] == f.atlasName) fix = &f;
    if (fix) {
      c.name = fix->name;
      c.alpha2 = fix->alpha2;
      if (*fix->factbook) c.facts = ReadFacts(factbookDir + "/" + fix->factbook);
    } else {
      auto it = numericToA2_.find(atlasIds[i]);
      if (it == numericToA2_.end()) throw std::runtime_error("atlas country without ISO code: " + atlasNames[i]);
      c.alpha2 = it->second;
      std::string shortName;
      c.facts = factsFor(c.alpha2, &shortName);
      c.name = shortName.empty() ? isoName_[c.alpha2] : shortName;
    }
    if (!c.alpha2.empty()) byAlpha2_.emplace(c.alpha2, static_cast<int>(countries_.size()));
    countries_.push_back(std::move(c));
  }
}

std::optional<CountryFacts> CountryCatalog::factsFor(const std::string& alpha2, std::string* shortName) {
  auto it = factbookFile_.find(alpha2);
  if (it == factbookFile_.end()) return std::nullopt;
  json d = json::parse(ReadFileText(it->second));
  std::string s = Text(d, {"Government", "Country name", "conventional short form"});
  if (s.empty() || s == "none") {
    auto m = kMissingShortNames.find(alpha2);
    s = m != kMissingShortNames.end() ? m->second : std::string();
  }
  if (auto f = kNameFixes.find(s); f != kNameFixes.end()) s = f->second;
  *shortName = s;
  return ReadFacts(it->second);
}

int CountryCatalog::forAlpha2(const std::string& alpha2) {
  if (auto it = byAlpha2_.find(alpha2); it != byAlpha2_.end()) return it->second;
  if (!isoName_.count(alpha2)) return -1;
  Country c;
  c.alpha2 = alpha2;
  std::string shortName;
  c.facts = factsFor(alpha2, &shortName);
  c.name = shortName.empty() ? isoName_[alpha2] : shortName;
  int idx = static_cast<int>(countries_.size());
  byAlpha2_[alpha2] = idx;
  countries_.push_back(std::move(c));
  return idx;
}

}  // namespace geodata
