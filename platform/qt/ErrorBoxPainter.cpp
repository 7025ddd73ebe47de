// The shell's error box, painted with QPainter into a window's OpenGL surface. The window may
// have no working device (that is usually why there is an error), so the painter keeps its own
// context per window, owned by the window. Without any OpenGL (the other usual reason) it paints
// through a raster backing store instead.
#include <QBackingStore>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QWindow>

#include "platform/qt/ProgramText.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindowSystem.h"
#include "platform/qt/ScreenScale.h"

namespace platform {

namespace {

constexpr char kContextName[] = "veldaris-error-box";

QOpenGLContext* PainterContext(QWindow* window) {
  if (auto* found = window->findChild<QOpenGLContext*>(kContextName, Qt::FindDirectChildrenOnly)) return found;
  if (window->property(kContextName).isValid()) return nullptr;  // failed before: raster from now on
  auto* context = new QOpenGLContext(window);                    // deleted with the window
  context->setObjectName(kContextName);
  context->setFormat(window->requestedFormat());
  if (window->screen()) context->setScreen(window->screen());
  if (!context->create()) {
    delete context;
    window->setProperty(kContextName, false);
    return nullptr;
  }
  return context;
}

QRect ToQRect(const gfx::Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

gfx::Rect LogicalRect(const gfx::Rect& r, double ratio) {
  return {ToLogicalPixels(r.left, ratio), ToLogicalPixels(r.top, ratio), ToLogicalPixels(r.right, ratio),
          ToLogicalPixels(r.bottom, ratio)};
}

// The buffer behind a swap is undefined: the whole window is painted every time, black around
// the box (which also covers the parts of the window outside this screen).
void Paint(QPainter& painter, const QSize& size, const gfx::Rect& screen, const gfx::Rect& box,
           const std::string& text) {
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::black);
  const QRect frame = ToQRect(box).intersected(ToQRect(screen));
  if (frame.isEmpty()) return;
  const QPalette palette = QGuiApplication::palette();
  painter.fillRect(frame, Qt::black);  // a one-pixel frame, exact in every paint engine
  painter.fillRect(frame.adjusted(1, 1, -1, -1), palette.color(QPalette::Base));
  painter.setPen(palette.color(QPalette::Text));
  painter.drawText(frame.adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextWordWrap, FromProgramText(text));
}

class RasterStore : public QObject {
 public:
  explicit RasterStore(QWindow* window) : QObject(window), store(window) { setObjectName(kRasterName); }
  static constexpr char kRasterName[] = "veldaris-error-box-raster";
  QBackingStore store;
};

void PaintRaster(QWindow* window, const gfx::Rect& screen, const gfx::Rect& box, const std::string& text) {
  auto* raster = window->findChild<RasterStore*>(RasterStore::kRasterName, Qt::FindDirectChildrenOnly);
  if (!raster) raster = new RasterStore(window);  // deleted with the window
  const QRect all(QPoint(0, 0), window->size());
  raster->store.resize(window->size());
  raster->store.beginPaint(all);
  {
    QPainter painter(raster->store.paintDevice());
    Paint(painter, window->size(), screen, box, text);
  }
  raster->store.endPaint();
  raster->store.flush(all);
}

}  // namespace

void PaintErrorBox(os::WindowSystem& windows, gfx::WindowHandle hwnd, const gfx::Rect& deviceScreen,
                   const gfx::Rect& deviceBox, const std::string& text) {
  auto* qt = dynamic_cast<QtWindowSystem*>(&windows);
  QWindow* window = qt ? qt->NativeWindow(hwnd) : nullptr;
  if (!window || !window->isExposed()) return;
  // The rectangles come in device pixels; the painter works in the window's logical ones.
  const double ratio = window->devicePixelRatio();
  const gfx::Rect screen = LogicalRect(deviceScreen, ratio), box = LogicalRect(deviceBox, ratio);
  QOpenGLContext* context = PainterContext(window);
  if (!context) {
    PaintRaster(window, screen, box, text);
    return;
  }

  // Whoever was drawing goes on drawing afterwards in its own context.
  QOpenGLContext* previous = QOpenGLContext::currentContext();
  QSurface* previousSurface = previous ? previous->surface() : nullptr;
  if (!context->makeCurrent(window)) return;
  {
    const qreal dpr = window->devicePixelRatio();
    QOpenGLPaintDevice device(window->size() * dpr);
    device.setDevicePixelRatio(dpr);
    QPainter painter(&device);
    Paint(painter, window->size(), screen, box, text);
  }
  context->swapBuffers(window);
  if (previous && previousSurface) {
    previous->makeCurrent(previousSurface);
  } else {
    context->doneCurrent();
  }
}

}  // namespace platform
