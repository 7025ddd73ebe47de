// The registry in two QSettings INI files. Keys are INI groups, matched ignoring case like the
// system registry; values are written regedit-style ("dword:0000002a", "hex:01,02", text) so
// the files stay readable and every type survives a round trip. QSettings replaces the file
// through a temporary file and a rename, so an interrupted write leaves the old file intact.
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <memory>
#include <mutex>

#include "platform/os/RegistryPath.h"
#include "platform/qt/QtPlatform.h"

namespace platform {

using namespace os;

namespace {

const QString kKeyMarker = QStringLiteral(".key");  // makes an empty key exist in the file

// Value names: '/', '\' and '%' are escaped (QSettings would read them as groups), and names
// starting with '.' get another '.', so ".key" and "." (the unnamed value) stay free.
QString EncodeName(const std::string& name) {
  // Each byte becomes one Latin-1 character, so bytes above 0x7F survive whatever their encoding.
  // "a/b" is stored as "a%2Fb" and ".key" as "..key".
  QString out;
  if (name.empty()) return QStringLiteral(".");
  if (name[0] == '.') out += '.';
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c == '%') {
      out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    } else {
      out += QChar(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Reverses EncodeName. One of two leading dots is dropped, so "..key" gives ".key" again. A '%'
// whose next two characters are absent or do not parse as hex is kept as it stands, which lets a
// hand-edited name still be read.
std::string DecodeName(const QString& key) {
  if (key == QStringLiteral(".")) return {};
  QString s = key;
  if (s.startsWith(QStringLiteral(".."))) s.remove(0, 1);
  std::string out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      bool ok = false;
      const int v = s.mid(i + 1, 2).toInt(&ok, 16);
      if (ok) {
        out += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    out += static_cast<char>(s[i].unicode() & 0xFF);
  }
  return out;
}

// Picks the text form by type, and DecodeValue must recognise each form written here. A Dword
// whose data is not exactly four bytes takes the numbered hex form below, so neither its type nor
// its bytes are lost.
QString EncodeValue(const RegistryValue& v) {
  if (v.type == ValueType::Dword && v.data.size() == 4) {
    // The data is little-endian: bytes 2a 00 00 00 become "dword:0000002a".
    const uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
    return QStringLiteral("dword:%1").arg(d, 8, 16, QLatin1Char('0'));
  }
  if (v.type == ValueType::String) {
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(v.data.data()), static_cast<qsizetype>(v.data.size()));
    // Text that looks like one of the encoded forms gets an "sz:" prefix, so the string "dword:5"
    // is stored as "sz:dword:5" and does not come back as a number. Text starting with "sz:" needs
    // it too, or decoding would strip its own first three characters.
    const bool ambiguous = text.startsWith(QStringLiteral("dword:")) || text.startsWith(QStringLiteral("hex")) ||
                           text.startsWith(QStringLiteral("sz:"));
    return ambiguous ? QStringLiteral("sz:") + text : text;
  }
  // The type number in the parentheses is decimal, and DecodeValue reads it back as decimal.
  QString out = v.type == ValueType::Binary ? QStringLiteral("hex:")
                                            : QStringLiteral("hex(%1):").arg(static_cast<uint32_t>(v.type));
  for (size_t i = 0; i < v.data.size(); ++i) {
    if (i) out += ',';
    out += QStringLiteral("%1").arg(v.data[i], 2, 16, QLatin1Char('0'));
  }
  return out;
}

// An empty list is valid and means no data. On a bad item the bytes parsed so far stay in out, so
// a caller must replace them, as the text fallback of DecodeValue does.
bool ParseHex(const QString& list, std::vector<uint8_t>* out) {
  out->clear();
  if (list.isEmpty()) return true;
  for (const QString& part : list.split(',')) {
    bool ok = false;
    const uint v = part.trimmed().toUInt(&ok, 16);
    if (!ok || v > 0xFF) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// Anything that does not parse fully as a typed form falls through to plain text, so a damaged or
// hand-written entry still yields a value. QSettings returns an unquoted text with commas as a
// string list, hence the join before the prefixes are checked.
RegistryValue DecodeValue(const QVariant& stored) {
  const QString s = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(',') : stored.toString();
  RegistryValue v;
  if (s.startsWith(QStringLiteral("dword:"))) {
    bool ok = false;
    const uint32_t d = s.mid(6).toUInt(&ok, 16);
    // 14 characters are the six of "dword:" and at most eight hex digits.
    if (ok && s.size() <= 14) {
      v.type = ValueType::Dword;
      v.data = {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
                static_cast<uint8_t>(d >> 24)};
      return v;
    }
  } else if (s.startsWith(QStringLiteral("hex:"))) {
    if (ParseHex(s.mid(4), &v.data)) {
      v.type = ValueType::Binary;
      return v;
    }
  } else if (s.startsWith(QStringLiteral("hex("))) {
    const qsizetype close = s.indexOf(QStringLiteral("):"));
    bool ok = false;
    // Without a closing "):" the index is -1, and the test of close below rejects the value
    // whatever was parsed here. That test also refuses empty parentheses, where close is 4.
    const uint type = s.mid(4, close - 4).toUInt(&ok);
    if (close > 4 && ok && ParseHex(s.mid(close + 2), &v.data)) {
      v.type = static_cast<ValueType>(type);
      return v;
    }
  }
  const QString text = s.startsWith(QStringLiteral("sz:")) ? s.mid(3) : s;
  const QByteArray bytes = text.toLatin1();
  v.type = ValueType::String;
  v.data.assign(bytes.begin(), bytes.end());
  return v;
}

// Keeps the current user's root in one file and any other root in a second. Public methods take
// the lock, then map the path to the spelling stored in the file; those that change something
// finish with Commit and return whether the write went through.
class SettingsRegistry : public RegistryBackend {
 public:
  SettingsRegistry() {
    const QString base =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tolvane/");
    currentUser_ = std::make_unique<QSettings>(base + QStringLiteral("Veldaris.conf"), QSettings::IniFormat);
    localMachine_ = std::make_unique<QSettings>(base + QStringLiteral("VeldarisMachine.conf"), QSettings::IniFormat);
    // Where the file cannot be replaced atomically, sync fails with an error instead of writing
    // over the file in place.
    for (QSettings* s : {currentUser_.get(), localMachine_.get()}) s->setAtomicSyncRequired(true);
  }

  bool KeyExists(RootKey root, const std::string& path) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QString group;
    return Resolve(root, path, false, &group);
  }

  bool CreateKey(RootKey root, const std::string& path) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QString group;
    if (!Resolve(root, path, true, &group)) return false;
    // A path without parts is the root itself, which exists without a marker.
    if (group.isEmpty()) return true;
    QSettings& s = Settings(root);
    // The marker goes into the deepest key alone; its parents exist as groups because they contain
    // it.
    if (!s.contains(group + '/' + kKeyMarker)) s.setValue(group + '/' + kKeyMarker, QString());
    return Commit(s);
  }

  bool DeleteKey(RootKey root, const std::string& path) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QString group;
    // The root is refused: QSettings takes an empty name in remove() as everything in the current
    // group, which here would be the whole file.
    if (!Resolve(root, path, false, &group) || group.isEmpty()) return false;
    QSettings& s = Settings(root);
    s.remove(group);
    return Commit(s);
  }

  bool QueryValue(RootKey root, const std::string& path, const std::string& name, RegistryValue* out) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QString key;
    if (!FindValue(root, path, name, &key)) return false;
    // A null out asks just whether the value exists.
    if (out) *out = DecodeValue(Settings(root).value(key));
    return true;
  }

  bool SetValue(RootKey root, const std::string& path, const std::string& name, const RegistryValue& value) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QString group, key;
    if (!Resolve(root, path, true, &group)) return false;
    QSettings& s = Settings(root);
    // An existing value keeps its stored spelling, so setting "SIZE" over "Size" replaces the
    // entry instead of adding a second one that differs in case.
    if (!FindValue(root, path, name, &key)) key = Join(group, EncodeName(name));
    s.setValue(key, EncodeValue(value));
    return Commit(s);
  }

  bool DeleteValue(RootKey root, const std::string& path, const std::string& name) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QString key;
    if (!FindValue(root, path, name, &key)) return false;
    QSettings& s = Settings(root);
    s.remove(key);
    // The key itself stays, as deleting its last value does not delete a registry key.
    const QString group = key.left(std::max<qsizetype>(0, key.lastIndexOf('/')));
    if (!group.isEmpty()) s.setValue(group + '/' + kKeyMarker, QString());
    return Commit(s);
  }

  std::vector<std::string> SubKeys(RootKey root, const std::string& path) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> names;
    QString group;
    if (!Resolve(root, path, false, &group)) return names;
    for (const QString& g : Children(Settings(root), group, true)) names.push_back(g.toLatin1().toStdString());
    return names;
  }

  std::vector<std::string> ValueNames(RootKey root, const std::string& path) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> names;
    QString group;
    if (!Resolve(root, path, false, &group)) return names;
    for (const QString& k : Children(Settings(root), group, false)) {
      // The marker is bookkeeping and is hidden from callers. A real value named ".key" is stored
      // as "..key" and so still gets listed.
      if (k != kKeyMarker) names.push_back(DecodeName(k));
    }
    return names;
  }

 private:
  QSettings& Settings(RootKey root) { return root == RootKey::CurrentUser ? *currentUser_ : *localMachine_; }

  static QString Join(const QString& group, const QString& name) { return group.isEmpty() ? name : group + '/' + name; }

  // Lists direct children, either groups or keys. The group must be left again before returning,
  // because the other methods pass full names from the top of the file.
  static QStringList Children(QSettings& s, const QString& group, bool groups) {
    if (!group.isEmpty()) s.beginGroup(group);
    QStringList list = groups ? s.childGroups() : s.childKeys();
    if (!group.isEmpty()) s.endGroup();
    return list;
  }

  // Finds the stored spelling of each part of path; with create, missing parts are added as given.
  bool Resolve(RootKey root, const std::string& path, bool create, QString* group) {
    QSettings& s = Settings(root);
    s.sync();  // pick up changes other processes made
    group->clear();
    bool exists = true;
    for (const std::string& part : SplitRegistryPath(path)) {
      const QString wanted = QString::fromLatin1(part.c_str());
      QString found;
      // Below a missing part nothing can exist, so the remaining parts are not looked up.
      if (exists) {
        for (const QString& g : Children(s, *group, true)) {
          if (g.compare(wanted, Qt::CaseInsensitive) == 0) found = g;
        }
      }
      if (found.isEmpty()) {
        // With create, just the name is built here; the group comes into being when the caller
        // writes a value or marker into it.
        if (!create) return false;
        exists = false;
        found = wanted;
      }
      *group = Join(*group, found);
    }
    return true;
  }

  // Compares encoded names, the form the file holds. When it returns false, key is left untouched.
  bool FindValue(RootKey root, const std::string& path, const std::string& name, QString* key) {
    QString group;
    if (!Resolve(root, path, false, &group)) return false;
    const QString wanted = EncodeName(name);
    for (const QString& k : Children(Settings(root), group, false)) {
      if (k.compare(wanted, Qt::CaseInsensitive) == 0) {
        *key = Join(group, k);
        return true;
      }
    }
    return false;
  }

  // A format error only says the file was damaged when read; what could be read is kept and
  // the store is rewritten whole. Only an access error means the write failed.
  static bool Commit(QSettings& s) {
    // Writes at once instead of at Qt's next event loop pass, so the status tested below belongs
    // to this change.
    s.sync();
    return s.status() != QSettings::AccessError;
  }

  std::recursive_mutex mutex_;  // QSettings objects are not shared between threads safely
  std::unique_ptr<QSettings> currentUser_, localMachine_;
};

}  // namespace

std::unique_ptr<RegistryBackend> CreateSettingsRegistry() { return std::make_unique<SettingsRegistry>(); }

}  // namespace platform
