// TTrayIcon: one icon in the desktop's notification area, its tooltip and its
// mouse events. The icon itself is drawn by a backend (QSystemTrayIcon in the
// program); the rules of when it is added, changed and removed live here, so
// that tests can watch them through a backend that only records.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace watcher {

enum class TTrayMouse { LeftUp, LeftDoubleClick, RightUp, Other };

// What the desktop offers for one notification-area icon.
class TTrayIconBackend {
 public:
  virtual ~TTrayIconBackend() = default;
  virtual void Add(const QIcon& icon, const std::string& tooltip) = 0;
  virtual void Modify(const QIcon& icon, const std::string& tooltip) = 0;
  virtual void Delete() = 0;
  // False when the desktop has no notification area to put an icon in.
  virtual bool Available() const { return true; }
  // A short message at the icon (where notices go without a notification
  // service); false when the icon is not shown or cannot show one.
  virtual bool ShowMessage(const std::string& title, const std::string& text, bool trouble) { return false; }

  // Set by the owning TTrayIcon; the backend calls it for every mouse event
  // on the icon, with the pointer position where the desktop reports one.
  std::function<void(TTrayMouse, QPoint)> OnMouse;
};

// The program's backend.
std::unique_ptr<TTrayIconBackend> MakeSystemTrayBackend();

enum class TTrayButton { Left, Right, Middle };

class TTrayIcon : public QObject {
  Q_OBJECT
 public:
  static constexpr size_t kToolTipMax = 62;

  explicit TTrayIcon(std::unique_ptr<TTrayIconBackend> backend, QObject* parent = nullptr);
  ~TTrayIcon() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  // Showing the icon in a form designer; there is none here, so it is kept
  // for the callers that set it and has no effect.
  bool ShowDesigning() const { return show_designing_; }
  void SetShowDesigning(bool on) {}
  const QIcon& Icon() const { return icon_; }
  void SetIcon(const QIcon& icon);
  const std::string& ToolTip() const { return tooltip_; }
  // Longer texts are cut to their first 62 bytes (never inside a UTF-8
  // sequence): the notification area's tooltip holds no more.
  void SetToolTip(const std::string& text);
  QMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(QMenu* menu) { popup_menu_ = menu; }

  std::function<void(QObject* sender)> OnClick;
  std::function<void(QObject* sender)> OnDblClick;
  std::function<void(QObject* sender, TTrayButton button, Qt::KeyboardModifiers shift, int x, int y)>
      OnRightClick;

  // Where the pointer is, and how the popup menu is shown: replaceable so
  // that tests neither depend on the pointer nor open menus.
  std::function<QPoint()> PointerPosition;
  std::function<void(QMenu*, QPoint)> ShowPopup;

  TTrayIconBackend& Backend() { return *backend_; }
  // Whether the desktop shows notification-area icons at all.
  bool Available() const { return backend_->Available(); }

 private:
  void ShowIcon();
  void Refresh();
  void HideIcon();
  void Mouse(TTrayMouse what, QPoint where);
  void RightClick(QPoint where);

  std::unique_ptr<TTrayIconBackend> backend_;
  bool active_ = false;
  bool show_designing_ = false;
  QIcon icon_;
  std::string tooltip_;
  QMenu* popup_menu_ = nullptr;
};

}  // namespace watcher
