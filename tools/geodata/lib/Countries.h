// The country list shared by the outline and table writers: every outlined country of the
// atlas, named by its conventional short name, with the factbook facts when they exist.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace geodata {

struct CountryFacts {
  std::string capital;     // UTF-8
  std::string background;  // UTF-8, tags removed
  std::string overview;
  double population = 0;
  double areaTotal = 0;  // km2
  double areaLand = 0;
  std::optional<double> lat, lon;  // degrees
};

struct Country {
  std::string name;     // UTF-8 canonical name
  std::string alpha2;   // ISO 3166-1, upper case, "" when none
  int atlasIndex = -1;  // geometry index in the atlas, -1 when not outlined
  std::optional<CountryFacts> facts;
};

class CountryCatalog {
 public:
  // atlasNames/atlasIds: the atlas geometries in file order. Throws on unreadable inputs.
  CountryCatalog(const std::vector<std::string>& atlasNames, const std::vector<std::string>& atlasIds,
                 const std::string& isoJsonPath, const std::string& factbookDir);

  const std::vector<Country>& countries() const { return countries_; }
  // Index of the country for an ISO code, adding an unoutlined country on first use
  // (named after the factbook or the ISO list); -1 for unknown codes.
  int forAlpha2(const std::string& alpha2);
  CountryFacts world() const { return world_; }

 private:
  std::optional<CountryFacts> factsFor(const std::string& alpha2, std::string* shortName);

  std::vector<Country> countries_;
  std::map<std::string, int> byAlpha2_;
  std::map<std::string, std::string> isoName_;  // alpha2 -> ISO short name
  std::map<std::string, std::string> numericToA2_;
  std::map<std::string, std::string> factbookFile_;  // alpha2 -> path
  CountryFacts world_;
};

// Factbook text helpers, exposed for tests.
double ParseQuantity(const std::string& text);                             // "66,553,766", "510.072 million sq km"
bool ParseCoordinates(const std::string& text, double* lat, double* lon);  // "46 00 N, 2 00 E"
std::string StripMarkup(const std::string& html);

}  // namespace geodata
