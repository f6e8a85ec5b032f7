#include "ui/widgets/button_st.h"

CButtonST::CButtonST(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setFocusPolicy(Qt::StrongFocus);
  // Transparent: the parent's background picture shows through the button.
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setStyleSheet(
      "CButtonST { background: transparent; }"
      "CButtonST:hover { border: 1px solid palette(mid); border-radius: 2px; }"
      "CButtonST:pressed { border: 1px solid palette(dark); padding-top: 1px; }");
}

void CButtonST::SetIcon(const QIcon& icon) {
  setIcon(icon);
  setIconSize(QSize(32, 32));
  update();
}
