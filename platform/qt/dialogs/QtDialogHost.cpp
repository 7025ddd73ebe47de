/*
 * Shows the program's dialog templates as Qt widgets behind a Win32-style message interface.
 * QtDialog makes a widget for each control and turns user actions into WM_COMMAND messages for the
 * dialog procedure, which calls back by control id to read and change the controls. QtDialogHost
 * puts one such dialog, or a tab for each page of a property sheet, into a HostDialog and runs a
 * nested event loop until it ends. Methods that change text, checks or selections block the
 * widget's signals, so the procedure's own changes do not return to it as user input.
 */
#include "platform/qt/dialogs/QtDialogHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/dialog/SheetDriver.h"
#include "platform/qt/ProgramText.h"

namespace platform {

namespace {

using dialog::ControlKind;

// Unset, empty or starting with '0' leaves dialogs on; "1" turns them off. The host's methods then
// return at once with a fixed answer, which keeps an unattended run from waiting for a click.
bool DialogsSuppressed() {
  const char* v = std::getenv("VELDARIS_NO_DIALOGS");
  return v && *v && *v != '0';
}

// Red sits in the lowest byte: 0xFF8000 is red 0, green 128, blue 255. ToColorref is the inverse
// and drops alpha.
QColor FromColorref(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
uint32_t ToColorref(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

// Labels show '&' literally unless they have a buddy; the program's texts use it as a mnemonic.
QString LabelText(const std::string& text) {
  QString s = FromProgramText(text);
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    // Skips the mark and takes the next character as it is: "&Name" gives "Name" and "A && B"
    // gives "A & B". A lone '&' at the end stays.
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
    }
    out += s[i];
  }
  return out;
}

dialog::Message Command(int id, int code) {
  dialog::Message m;
  m.message = dialog::WM_COMMAND;
  m.id = id;
  m.code = code;
  return m;
}

// Lets the procedure draw through the dialog interface without knowing Qt. It borrows the painter
// and is valid just during the paint event that made it.
class PainterSurface : public dialog::DrawSurface {
 public:
  explicit PainterSurface(QPainter& p) : p_(p) {}
  void FillSolid(const dialog::ControlRect& r, uint32_t colorref) override {
    p_.fillRect(QRect(r.x, r.y, r.width, r.height), FromColorref(colorref));
  }

 private:
  QPainter& p_;
};

class QtDialog;

// An owner-drawn button: its face is whatever the procedure paints on WM_DRAWITEM.
class ColourButton : public QPushButton {
 public:
  ColourButton(QtDialog* owner, int id, QWidget* parent) : QPushButton(parent), owner_(owner), id_(id) {}

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QtDialog* owner_;
  int id_;
};

// One dialog or sheet page built from a template. The widgets belong to Qt's parent tree and not
// to this object, so the control map holds plain pointers and the parent must outlive any call
// made here. The widgets' signal handlers capture this object, so it must stay alive while they
// can receive input.
class QtDialog : public dialog::Dialog {
 public:
  // Builds the controls but sends no WM_INITDIALOG; that is left to whoever creates the dialog.
  // The end function may be null, in which case End does nothing, as for the pages of a property
  // sheet.
  QtDialog(const dialog::DialogTemplate& t, dialog::Procedure procedure, QWidget* parent,
           std::function<void(intptr_t)> end)
      : template_(t), procedure_(std::move(procedure)), end_(std::move(end)) {
    root_ = new QWidget(parent);
    root_->setFixedSize(t.width, t.height);
    // Group boxes first, so the controls inside them stay on top.
    for (int pass = 0; pass < 2; ++pass)
      for (const dialog::ControlTemplate& c : t.controls)
        if ((c.kind == ControlKind::kGroupBox) == (pass == 0)) Create(c);
  }

  QWidget* Root() const { return root_; }

  int TemplateId() const override { return template_.id; }
  // The top-level window: asking a child for its id would make it a native window.
  dialog::WindowHandle Handle() const override { return static_cast<dialog::WindowHandle>(root_->window()->winId()); }
  void End(intptr_t result) override {
    if (end_) end_(result);
  }
  // Runs the procedure directly and returns its answer; there is no queue in between. Without a
  // procedure the answer is 0.
  intptr_t Send(const dialog::Message& m) override { return procedure_ ? procedure_(*this, m) : 0; }

  void EnableControl(int id, bool enable) override {
    if (QWidget* w = Find(id)) w->setEnabled(enable);
  }
  // Qt also reports a control as disabled while a widget around it is disabled.
  bool IsControlEnabled(int id) const override {
    QWidget* w = Find(id);
    return w && w->isEnabled();
  }
  void SetText(int id, const std::string& text) override {
    QWidget* w = Find(id);
    if (!w) return;
    QSignalBlocker block(w);
    if (auto* e = dynamic_cast<QLineEdit*>(w))
      e->setText(FromText(id, text));
    else if (auto* l = dynamic_cast<QLabel*>(w))
      l->setText(LabelText(text));
    else if (auto* b = dynamic_cast<QAbstractButton*>(w))
      b->setText(FromProgramText(text));
    else if (auto* g = dynamic_cast<QGroupBox*>(w))
      g->setTitle(FromProgramText(text));
    // The text is kept as given because the widget may show a changed form, such as a label
    // without its '&' marks. GetText answers from here for every control except line edits, whose
    // text the user can change.
    texts_[id] = text;
  }
  // The limit counts bytes of the returned string, without a terminator. An unknown id gives an
  // empty text.
  std::string GetText(int id, size_t maxChars) const override {
    QWidget* w = Find(id);
    std::string text;
    if (auto* e = dynamic_cast<QLineEdit*>(w))
      text = ToText(id, e->text());
    else if (w) {
      auto it = texts_.find(id);
      if (it != texts_.end()) text = it->second;
    }
    if (text.size() <= maxChars) return text;
    // A UTF-8 text is cut before a whole character, never inside one.
    size_t cut = maxChars;
    // With the bytes 61 C3 A9 and a limit of 2, the byte at 2 is a continuation byte, so the cut
    // moves back to 1 and the result is 61 alone.
    if (utf8_.count(id))
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
  }
  void Redraw(int id) override {
    if (QWidget* w = Find(id)) w->update();
  }

  void CheckButton(int id, bool checked) override {
    // Plain push buttons are not checkable and are left alone.
    if (auto* b = As<QAbstractButton>(id); b && b->isCheckable()) {
      QSignalBlocker block(b);
      b->setChecked(checked);
    }
  }
  bool IsButtonChecked(int id) const override {
    auto* b = As<QAbstractButton>(id);
    return b && b->isCheckable() && b->isChecked();
  }
  void SetTextLimit(int id, int maxChars) override {
    // Zero or less lifts the limit to QLineEdit's own default of 32767.
    if (auto* e = As<QLineEdit>(id)) e->setMaxLength(maxChars > 0 ? maxChars : 32767);
  }

  // Set the range before the position: Qt pulls a value outside the range to its nearest end, so
  // 80 set while the maximum is 50 becomes 50.
  void SetTrackRange(int id, int minimum, int maximum) override {
    if (auto* s = As<QSlider>(id)) {
      QSignalBlocker block(s);
      s->setRange(minimum, maximum);
    }
  }
  void SetTrackPosition(int id, int position) override {
    if (auto* s = As<QSlider>(id)) {
      QSignalBlocker block(s);
      s->setValue(position);
    }
  }
  int TrackPosition(int id) const override {
    auto* s = As<QSlider>(id);
    return s ? s->value() : 0;
  }
  void SetTrackPageSize(int id, int size) override {
    if (auto* s = As<QSlider>(id)) s->setPageStep(size);
  }
  void SetTrackLineSize(int id, int size) override {
    if (auto* s = As<QSlider>(id)) s->setSingleStep(size);
  }
  void SetTrackTickFrequency(int id, int frequency) override {
    if (auto* s = As<QSlider>(id)) s->setTickInterval(frequency);
  }

  void ResetCombo(int id) override {
    if (auto* c = As<QComboBox>(id)) {
      QSignalBlocker block(c);
      c->clear();
    }
  }
  int AddComboItem(int id, const std::string& text) override {
    auto* c = As<QComboBox>(id);
    if (!c) return -1;
    QSignalBlocker block(c);
    // Adding never selects (Qt would select the first row added to an empty box).
    const int selected = c->currentIndex();
    // New rows carry 0 as their data until SetComboItemData gives them another value.
    c->addItem(FromProgramText(text), QVariant(qlonglong(0)));
    c->setCurrentIndex(selected);
    return c->count() - 1;
  }
  void SetComboItemData(int id, int row, intptr_t data) override {
    if (auto* c = As<QComboBox>(id); c && row >= 0 && row < c->count()) c->setItemData(row, QVariant(qlonglong(data)));
  }
  intptr_t ComboItemData(int id, int row) const override {
    auto* c = As<QComboBox>(id);
    if (!c || row < 0 || row >= c->count()) return 0;
    return static_cast<intptr_t>(c->itemData(row).toLongLong());
  }
  void SetComboSelection(int id, int row) override {
    if (auto* c = As<QComboBox>(id)) {
      QSignalBlocker block(c);
      // A row outside the list clears the selection, which ComboSelection then reports as -1.
      c->setCurrentIndex(row >= 0 && row < c->count() ? row : -1);
    }
  }
  int ComboSelection(int id) const override {
    auto* c = As<QComboBox>(id);
    return c ? c->currentIndex() : -1;
  }
  int ComboCount(int id) const override {
    auto* c = As<QComboBox>(id);
    return c ? c->count() : 0;
  }
  std::string ComboText(int id, int row) const override {
    auto* c = As<QComboBox>(id);
    if (!c || row < 0 || row >= c->count()) return {};
    return ToProgramText(c->itemText(row));
  }

  void ResetList(int id) override {
    if (auto* l = As<QListWidget>(id)) {
      QSignalBlocker block(l);
      l->clear();
    }
  }
  int AddListItem(int id, const std::string& text) override {
    auto* l = As<QListWidget>(id);
    if (!l) return -1;
    QSignalBlocker block(l);
    l->addItem(FromText(id, text));
    return l->count() - 1;
  }
  void InsertListItem(int id, int row, const std::string& text) override {
    auto* l = As<QListWidget>(id);
    if (!l) return;
    QSignalBlocker block(l);
    // A negative row or one past the end appends.
    l->insertItem(row < 0 || row > l->count() ? l->count() : row, FromText(id, text));
  }
  void DeleteListItem(int id, int row) override {
    auto* l = As<QListWidget>(id);
    if (!l || row < 0 || row >= l->count()) return;
    QSignalBlocker block(l);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete l->takeItem(row);
  }
  int ListCount(int id) const override {
    auto* l = As<QListWidget>(id);
    return l ? l->count() : 0;
  }
  std::string ListText(int id, int row) const override {
    auto* l = As<QListWidget>(id);
    if (!l || row < 0 || row >= l->count()) return {};
    return ToText(id, l->item(row)->text());
  }
  // Row -1 stands for all rows; other rows outside the list are ignored. In a single-selection
  // list Qt still keeps no more than one row selected.
  void SetListSelected(int id, int row, bool selected) override {
    auto* l = As<QListWidget>(id);
    if (!l) return;
    QSignalBlocker block(l);
    if (row == -1) {
      for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(selected);
    } else if (row >= 0 && row < l->count()) {
      l->item(row)->setSelected(selected);
    }
  }
  // Rows come in ascending order, and the scan stops once maxRows have been found.
  std::vector<int> ListSelection(int id, size_t maxRows) const override {
    std::vector<int> rows;
    auto* l = As<QListWidget>(id);
    if (!l) return rows;
    for (int i = 0; i < l->count() && rows.size() < maxRows; ++i)
      if (l->item(i)->isSelected()) rows.push_back(i);
    return rows;
  }
  void SetListTopRow(int id, int row) override {
    auto* l = As<QListWidget>(id);
    if (l && row >= 0 && row < l->count()) l->scrollToItem(l->item(row), QAbstractItemView::PositionAtTop);
  }
  int ListTopRow(int id) const override {
    auto* l = As<QListWidget>(id);
    if (!l) return 0;
    // Asks for the item just inside the viewport's top left corner, which is the first visible
    // row. An empty list has no item there and gives 0.
    const QModelIndex top = l->indexAt(QPoint(2, 2));
    return top.isValid() ? top.row() : 0;
  }
  void SetListHorizontalExtent(int id, int pixels) override {
    if (auto* l = As<QListWidget>(id)) {
      // Stored so that ListHorizontalExtent can return it; Qt works out the width of the content
      // itself. The extent merely decides whether a scroll bar may appear: 400 in a viewport 300
      // wide allows one, 200 does not.
      extents_[id] = pixels;
      l->setHorizontalScrollBarPolicy(pixels > l->viewport()->width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
  }
  int ListHorizontalExtent(int id) const override {
    auto it = extents_.find(id);
    return it == extents_.end() ? 0 : it->second;
  }

 private:
  QWidget* Find(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
  }
  // Paths are UTF-8 bytes as the file system has them; everything else is program text.
  QString FromText(int id, const std::string& text) const {
    return utf8_.count(id) ? QString::fromUtf8(text.data(), qsizetype(text.size())) : FromProgramText(text);
  }
  std::string ToText(int id, const QString& text) const {
    return utf8_.count(id) ? text.toUtf8().toStdString() : ToProgramText(text);
  }

  // Null when the id is unknown or names a control of another kind, so a call for the wrong
  // control does nothing or returns its default.
  template <class W>
  W* As(int id) const {
    return dynamic_cast<W*>(Find(id));
  }

  // Makes the widget for one template entry, connects its user actions to the procedure, then
  // applies the position, style and id common to all kinds.
  void Create(const dialog::ControlTemplate& c) {
    QWidget* w = nullptr;
    const int id = c.id;
    auto clicked = [this, id] { Send(Command(id, dialog::BN_CLICKED)); };
    switch (c.kind) {
      case ControlKind::kStatic: {
        auto* l = new QLabel(LabelText(c.text), root_);
        l->setWordWrap((c.style & dialog::kStyleWordWrap) != 0);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        w = l;
        break;
      }
      case ControlKind::kPushButton:
      case ControlKind::kDefPushButton: {
        QString text = FromProgramText(c.text);
        if (c.style & dialog::kStyleWordWrap) {
          // Push buttons do not wrap: break at the blank nearest the middle.
          int best = -1;
          // In "Save all files" the middle is 7 and the blanks are at 4 and 8, so the break goes
          // to 8: "Save all" above "files". On a tie the left blank wins, and a text without
          // blanks stays on one line.
          for (int i = 0; i < text.size(); ++i)
            if (text[i] == ' ' && (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2)))
              best = i;
          if (best >= 0) text[best] = '\n';
        }
        auto* b = new QPushButton(text, root_);
        // Push buttons in a QDialog are auto-default, so the one with focus would take Enter away
        // from the template's default button.
        b->setAutoDefault(false);
        b->setDefault(c.kind == ControlKind::kDefPushButton);
        QObject::connect(b, &QPushButton::clicked, b, clicked);
        w = b;
        break;
      }
      case ControlKind::kCheckBox: {
        auto* b = new QCheckBox(FromProgramText(c.text), root_);
        QObject::connect(b, &QCheckBox::clicked, b, clicked);
        w = b;
        break;
      }
      case ControlKind::kRadioButton: {
        auto* b = new QRadioButton(FromProgramText(c.text), root_);
        b->setAutoExclusive(false);  // the procedure unchecks the others
        // Without auto-exclusion a click on a checked radio button would uncheck it. It is checked
        // again before the message goes out, so the procedure finds it set.
        QObject::connect(b, &QRadioButton::clicked, b, [b, clicked] {
          b->setChecked(true);
          clicked();
        });
        w = b;
        break;
      }
      case ControlKind::kGroupBox:
        w = new QGroupBox(FromProgramText(c.text), root_);
        break;
      case ControlKind::kEdit: {
        // The id must be registered before FromText runs on the next line, or the initial text
        // would be converted as program text.
        if (c.style & dialog::kStyleUtf8) utf8_.insert(id);
        auto* e = new QLineEdit(FromText(id, c.text), root_);
        if (c.style & dialog::kStyleNumber)
          e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        // textEdited reports the user's typing but not setText, unlike textChanged.
        QObject::connect(e, &QLineEdit::textEdited, e, [this, id] { Send(Command(id, dialog::EN_CHANGE)); });
        w = e;
        break;
      }
      case ControlKind::kComboBox: {
        auto* box = new QComboBox(root_);
        // activated comes from the user's choice alone, and also when the row already selected is
        // picked again.
        QObject::connect(box, &QComboBox::activated, box, [this, id] { Send(Command(id, dialog::CBN_SELCHANGE)); });
        w = box;
        break;
      }
      case ControlKind::kListBox: {
        if (c.style & dialog::kStyleUtf8) utf8_.insert(id);
        auto* l = new QListWidget(root_);
        l->setSelectionMode((c.style & dialog::kStyleMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                                  : QAbstractItemView::SingleSelection);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // This signal also fires for changes made in code, which is why the list methods above
        // block signals while they add, remove or select rows.
        QObject::connect(l, &QListWidget::itemSelectionChanged, l,
                         [this, id] { Send(Command(id, dialog::LBN_SELCHANGE)); });
        w = l;
        break;
      }
      case ControlKind::kTrackBar: {
        auto* s = new QSlider(Qt::Horizontal, root_);
        s->setTickPosition((c.style & dialog::kStyleTicks) ? QSlider::TicksBelow : QSlider::NoTicks);
        w = s;
        break;
      }
      case ControlKind::kColourButton: {
        auto* b = new ColourButton(this, id, root_);
        QObject::connect(b, &QPushButton::clicked, b, clicked);
        w = b;
        break;
      }
    }
    w->setGeometry(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    if (c.style & dialog::kStyleDisabled) w->setEnabled(false);
    if (c.style & dialog::kStyleHidden) w->hide();
    // Controls with id -1 are shown but cannot be reached by id. If an id occurs twice, the
    // control created later is the one found.
    if (id != -1) {
      w->setObjectName(QStringLiteral("control%1").arg(id));  // found by id in automation
      controls_[id] = w;
      texts_[id] = c.text;
    }
  }

  dialog::DialogTemplate template_;
  dialog::Procedure procedure_;
  std::function<void(intptr_t)> end_;
  QWidget* root_ = nullptr;
  std::map<int, QWidget*> controls_;
  std::map<int, std::string> texts_;
  std::map<int, int> extents_;
  // Ids of edits and lists whose text is UTF-8; FromText, ToText and the cut in GetText depend on
  // it.
  std::set<int> utf8_;
};

// The procedure paints the face first, then the frame and the focus mark go on top so that its
// fill cannot cover them. The item and its surface live on the stack, so the procedure must not
// keep pointers to them.
void ColourButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PainterSurface surface(p);
  dialog::DrawItem item;
  item.controlId = id_;
  item.rect = {0, 0, width(), height()};
  item.surface = &surface;
  dialog::Message m;
  m.message = dialog::WM_DRAWITEM;
  m.id = id_;
  m.draw = &item;
  owner_->Send(m);
  p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid));
  // A one-pixel outline reaches one pixel past the rectangle's width and height. For a button 40
  // wide the reduced width is 39, which puts the lines at 0 and 39.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

// A QDialog whose close box and Esc go to a handler instead of closing it directly.
class HostDialog : public QDialog {
 public:
  explicit HostDialog(QWidget* parent = nullptr) : QDialog(parent) {}
  std::function<void()> onReject;

 protected:
  // QDialog sends both Esc and the close box here. The handlers close the window with done(),
  // which does not come back through this method.
  void reject() override {
    if (onReject)
      onReject();
    else
      QDialog::reject();
  }
};

class QtDialogHost : public dialog::DialogHost {
 public:
  explicit QtDialogHost(std::function<void(QWidget*)> onShown) : onShown_(std::move(onShown)) {}

  // Runs the dialog until the procedure calls End and returns the value given there, or IDCANCEL
  // if the window closes without it.
  intptr_t RunModal(const dialog::DialogTemplate& t, const dialog::Procedure& procedure,
                    dialog::WindowHandle) override {
    if (DialogsSuppressed()) return dialog::IDCANCEL;
    // Opened from another dialog (a page's name dialog), it stays above that one.
    HostDialog window(QApplication::activeModalWidget());
    window.setWindowTitle(FromProgramText(t.caption));
    intptr_t result = dialog::IDCANCEL;
    bool ended = false;
    // Declared after the window, so it is destroyed first, while the widgets it points to still
    // exist.
    QtDialog d(t, procedure, &window, [&](intptr_t r) {
      result = r;
      ended = true;
      window.done(0);
    });
    window.setFixedSize(t.width, t.height);
    if (t.centredOnTop) {
      window.setWindowFlag(Qt::WindowStaysOnTopHint);
      if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->geometry().center() - window.rect().center());
    }
    // Esc and the close box act like a press on Cancel, giving the procedure the chance to clean
    // up and End with its own result. If it does not, the window closes anyway and the result
    // stays IDCANCEL.
    window.onReject = [&] {
      d.Send(Command(dialog::IDCANCEL, dialog::BN_CLICKED));
      if (!ended) {
        ended = true;
        window.done(0);
      }
    };
    dialog::Message init;
    init.message = dialog::WM_INITDIALOG;
    // Sent before the window is shown, so the user first sees the controls already filled.
    d.Send(init);
    // The procedure may call End during initialisation. exec() would show the window again in
    // spite of the earlier done(), so it must not be reached.
    if (ended) return result;
    // The zero timer fires once exec() is running its event loop, when the window has been shown.
    // With the window as context, the call is dropped if the window goes first.
    if (onShown_) QTimer::singleShot(0, &window, [this, &window] { onShown_(&window); });
    window.exec();
    return result;
  }

  // Returns 1 after a successful OK and otherwise what the driver's Cancel returns, or 0 while
  // dialogs are suppressed. The driver decides about page changes; the code here supplies the
  // widgets and passes on the user's actions.
  int RunPropertySheet(const dialog::PropertySheet& sheet) override {
    if (DialogsSuppressed()) return 0;
    HostDialog window;
    window.setWindowTitle(FromProgramText(sheet.caption));
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    std::vector<QWidget*> containers;
    for (const dialog::SheetPage& page : sheet.pages) {
      auto* container = new QWidget;
      // A page without a template still gets an empty tab, so tab numbers match the indices of
      // sheet.pages.
      if (page.page) container->setFixedSize(page.page->width, page.page->height);
      tabs->addTab(container, page.page ? FromProgramText(page.page->caption) : QString());
      containers.push_back(container);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    tabs->setObjectName(QStringLiteral("pages"));
    buttons->setObjectName(QStringLiteral("sheetButtons"));
    layout->addWidget(buttons);

    // The slots start empty; each is filled when the driver asks for that page. Like the dialog in
    // RunModal, the pages are destroyed before the window.
    std::vector<std::unique_ptr<QtDialog>> pages(sheet.pages.size());
    dialog::SheetDriver driver(
        static_cast<int>(sheet.pages.size()),
        [&](int i) -> dialog::Dialog* {
          const dialog::SheetPage& page = sheet.pages[size_t(i)];
          if (!page.page) return nullptr;
          pages[size_t(i)] = std::make_unique<QtDialog>(*page.page, page.procedure, containers[size_t(i)], nullptr);
          // Qt keeps a child hidden when it is added to a parent that is already visible, so a
          // page made while the sheet is open needs an explicit show.
          pages[size_t(i)]->Root()->show();
          return pages[size_t(i)].get();
        },
        [tabs](int i) {
          // Without the block, a switch made by the driver would return to it through
          // currentChanged as a user's choice.
          QSignalBlocker block(tabs);
          tabs->setCurrentIndex(i);
        });
    int result = 0;
    // Connected after the tabs were added, because adding the first one already emits this signal.
    // The tab has changed by the time it arrives, so a refused change is undone by going back to
    // the driver's current page.
    QObject::connect(tabs, &QTabWidget::currentChanged, &window, [&](int i) {
      if (!driver.Select(i)) {
        QSignalBlocker block(tabs);
        tabs->setCurrentIndex(driver.Current());
      }
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [&] {
      // Any other answer keeps the sheet open.
      if (driver.Ok() > 0) {
        result = 1;
        window.done(1);
      }
    });
    window.onReject = [&] {
      result = driver.Cancel();
      window.done(0);
    };
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, [&] { window.onReject(); });
    // Started last, once the connections and the reject handler it may need are in place.
    driver.Start();
    if (onShown_) QTimer::singleShot(0, &window, [this, &window] { onShown_(&window); });
    window.exec();
    return result;
  }

  int MessageBox(dialog::WindowHandle, const std::string& text, const std::string& caption, uint32_t flags) override {
    if (DialogsSuppressed()) return dialog::IDOK;
    QMessageBox box(QApplication::activeModalWidget());
    box.setWindowTitle(FromProgramText(caption));
    box.setText((flags & dialog::MB_TEXTUTF8) ? QString::fromUtf8(text.data(), qsizetype(text.size()))
                                              : FromProgramText(text));
    // Bits 4 to 7 of the flags select the icon and bits 0 to 3 the buttons. An unknown icon shows
    // none, and an unknown button set gives a single OK.
    switch (flags & 0xF0) {
      case dialog::MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
      case dialog::MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
      case dialog::MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
      case dialog::MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
      default:
        break;
    }
    const uint32_t kind = flags & 0x0F;
    if (kind == dialog::MB_YESNO)
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    else if (kind == dialog::MB_OKCANCEL)
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else
      box.setStandardButtons(QMessageBox::Ok);
    if (onShown_) QTimer::singleShot(0, &box, [this, &box] { onShown_(&box); });
    switch (box.exec()) {
      case QMessageBox::Yes:
        return dialog::IDYES;
      case QMessageBox::No:
        return dialog::IDNO;
      case QMessageBox::Cancel:
        return dialog::IDCANCEL;
      default:
        return dialog::IDOK;
    }
  }

  // colorref is both the initial colour and the result, so it must not be null; it is unchanged on
  // cancel.
  bool ChooseColour(dialog::WindowHandle, uint32_t* colorref) override {
    if (DialogsSuppressed()) return false;
    // Qt holds the custom colours for the whole application, so they are loaded before the chooser
    // opens and copied back afterwards, even on cancel.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, FromColorref(colours_[size_t(i)]));
    QColorDialog chooser(FromColorref(*colorref), QApplication::activeModalWidget());
    if (onShown_) QTimer::singleShot(0, &chooser, [this, &chooser] { onShown_(&chooser); });
    const bool ok = chooser.exec() == QDialog::Accepted;
    for (int i = 0; i < 16; ++i) colours_[size_t(i)] = ToColorref(QColorDialog::customColor(i));
    if (!ok) return false;
    *colorref = ToColorref(chooser.selectedColor());
    return true;
  }
  dialog::CustomColours& Colours() override { return colours_; }

  // path gives the starting folder and receives the chosen one, both in the file system's
  // encoding. It is unchanged when false is returned.
  bool ChooseFolder(dialog::WindowHandle, const std::string& title, std::string* path) override {
    if (DialogsSuppressed()) return false;
    QFileDialog chooser(QApplication::activeModalWidget(), FromProgramText(title));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    if (!path->empty()) chooser.setDirectory(QFile::decodeName(path->c_str()));
    if (onShown_) QTimer::singleShot(0, &chooser, [this, &chooser] { onShown_(&chooser); });
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
    *path = QFile::encodeName(chooser.selectedFiles().front()).toStdString();
    return true;
  }

 private:
  std::function<void(QWidget*)> onShown_;
  dialog::CustomColours colours_{};
};

}  // namespace

// onShown may be empty; otherwise it receives each window the host opens, once that window's event
// loop is running.
std::unique_ptr<dialog::DialogHost> CreateQtDialogHost(std::function<void(QWidget*)> onShown) {
  return std::make_unique<QtDialogHost>(std::move(onShown));
}

}  // namespace platform
