#include "ui/answers/combo_list_ctrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ui/answers/in_place_combo.h"
#include "ui/answers/in_place_edit.h"

namespace {

constexpr int kMinDropDownWidth = 10;  // a narrower column gets no drop-down editor

// Draws rows as unselected while the grid does not have the keyboard focus, as a list control
// without "always show selection" does.
class FocusSelectionDelegate : public QStyledItemDelegate {
 public:
  explicit FocusSelectionDelegate(QWidget* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_grid->hasFocus()) option->state &= ~QStyle::State_Selected;
    option->state &= ~QStyle::State_HasFocus;  // no dotted cell frame; the row is the unit
  }

 private:
  QWidget* m_grid;
};

}  // namespace

CComboListCtrl::CComboListCtrl(QWidget* parent) : QTableWidget(parent) {
  verticalHeader()->hide();
  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(false);
  header->setSectionsMovable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setDragEnabled(false);
  setSortingEnabled(false);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setShowGrid(true);
  setItemDelegate(new FocusSelectionDelegate(this));
  // Clicks give the focus in mousePressEvent, so a click on no cell leaves the focus alone.
  setFocusPolicy(Qt::TabFocus);
  FitRowHeight();

  // Touching a scroll bar first takes the focus, so an open editor commits before the cells move.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] {
      if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    });
  }

  m_dropDown = new CInPlaceCombo(viewport());
  m_editBox = new CInPlaceEdit(viewport());
  auto takeFocus = [this] { setFocus(Qt::OtherFocusReason); };
  connect(m_dropDown, &CInPlaceCombo::EditEnded, this, &CComboListCtrl::CommitEdit);
  connect(m_dropDown, &CInPlaceCombo::LeaveRequested, this, takeFocus);
  connect(m_editBox, &CInPlaceEdit::EditEnded, this, &CComboListCtrl::CommitEdit);
  connect(m_editBox, &CInPlaceEdit::LeaveRequested, this, takeFocus);
}

void CComboListCtrl::AddDropDownColumn(int column) {
  if (!m_dropDownColumns.contains(column)) m_dropDownColumns.append(column);
}

void CComboListCtrl::AddReadOnlyColumn(int column) {
  if (!m_readOnlyColumns.contains(column)) m_readOnlyColumns.append(column);
}

void CComboListCtrl::SetAllowedEditChars(const QString& chars) {
  m_allowedEditChars = chars;
}

QRect CComboListCtrl::RowBounds(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return QRect(-horizontalOffset(), rowViewportPosition(row), horizontalHeader()->length(),
               rowHeight(row));
}

bool CComboListCtrl::CellAtPoint(const QPoint& point, int& row, int& column) const {
  row = rowAt(point.y());
  column = 0;
  const QRect bounds = RowBounds(row);
  if (bounds.isEmpty() || !bounds.contains(point)) return false;
  int left = bounds.left();
  for (int c = 0; c < columnCount(); ++c) {
    const int width = columnWidth(c);
    if (left <= point.x() && point.x() <= left + width) {
      column = c;
      return true;
    }
    left += width;
  }
  return false;
}

QRect CComboListCtrl::CellEditorRect(int row, int column) {
  const QRect bounds = RowBounds(row);
  const int width = columnWidth(column);
  int offset = 0;
  for (int c = 0; c < column; ++c) offset += columnWidth(c);
  const int x = offset + bounds.left();
  const int clientRight = viewport()->width();
  int shift = 0;
  if (x < 0 || x > clientRight) {
    shift = x;
  } else if (x + width > clientRight) {
    shift = x + width - clientRight;
  }
  if (shift != 0) {
    // Place the editor by what the scroll bar really moved: near the end of the range it cannot
    // move as far as asked.
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    bar->setValue(before + shift);
    shift = bar->value() - before;
  }
  return QRect(x - shift, bounds.top(), width, bounds.height());
}

void CComboListCtrl::EnsureRowVisible(int row, bool partialOk) {
  if (row < 0 || row >= rowCount()) return;
  const int top = rowViewportPosition(row);
  const int bottom = top + rowHeight(row);
  const int height = viewport()->height();
  if (partialOk && bottom > 0 && top < height) return;
  QScrollBar* bar = verticalScrollBar();
  if (top < 0) {
    bar->setValue(bar->value() + top);
  } else if (bottom > height) {
    bar->setValue(bar->value() + std::min(top, bottom - height));
  }
}

void CComboListCtrl::CommitOpenEditors() {
  m_dropDown->Finish();
  m_editBox->Finish();
}

CInPlaceCombo* CComboListCtrl::OpenDropDown(int row, int column, const QStringList& entries,
                                            const QString& text) {
  if (row < 0 || row >= rowCount()) return nullptr;
  EnsureRowVisible(row, true);
  if (column < 0 || column >= columnCount() || columnWidth(column) < kMinDropDownWidth) {
    return nullptr;
  }
  CommitOpenEditors();
  QRect rect = CellEditorRect(row, column);
  // The full height with the list opened: room for every entry plus ten rows, at most eleven rows.
  const int h = rect.height();
  const auto n = entries.size();
  rect.setHeight(rect.height() + (n < 10 ? h * (n + 10) : h * 11));
  m_dropDown->setFont(font());
  m_dropDown->Open(row, column, entries, text, rect, rowHeight(row));
  return m_dropDown;
}

CInPlaceEdit* CComboListCtrl::OpenEditBox(int row, int column, const QString& text) {
  CommitOpenEditors();
  const QRect rect = CellEditorRect(row, column);
  m_editBox->setFont(font());
  m_editBox->Open(row, column, text, rect, m_allowedEditChars);
  return m_editBox;
}

void CComboListCtrl::CommitEdit(const GridEndEdit& record) {
  if (record.row < 0 || record.row >= rowCount() || record.column < 0 ||
      record.column >= columnCount()) {
    return;  // the rows were replaced while the editor was open
  }
  SetCellText(record.row, record.column, record.text);
  emit CellEdited(property("controlId").toInt(), record);
}

QString CComboListCtrl::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void CComboListCtrl::SetCellText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  if (QTableWidgetItem* cell = item(row, column)) {
    cell->setText(text);
    return;
  }
  auto* cell = new QTableWidgetItem(text);
  cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  setItem(row, column, cell);
}

void CComboListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    QTableWidget::mousePressEvent(event);
    return;
  }
  int row = -1;
  int column = -1;
  if (!CellAtPoint(event->position().toPoint(), row, column)) {
    event->accept();  // not a cell: selection and focus stay as they are
    return;
  }
  // The grid's own handling first: focus (which commits an open editor), selection, focus mark.
  setFocus(Qt::MouseFocusReason);
  QTableWidget::mousePressEvent(event);
  if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return;

  const QString text = CellText(row, column);
  if (currentRow() != row || !m_inPlaceEditing) return;
  if (m_dropDownColumns.contains(column)) {
    QStringList entries;
    emit EntriesRequested(column, &entries);
    if (CInPlaceCombo* combo = OpenDropDown(row, column, entries, text)) {
      if (!text.isEmpty()) {
        for (int i = 0; i < entries.size(); ++i) {
          if (entries[i].startsWith(text, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            break;
          }
        }
      }
    }
  } else if (!m_readOnlyColumns.contains(column)) {
    OpenEditBox(row, column, text);
  }
}

void CComboListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QTableWidget::mouseDoubleClickEvent(event);
    return;
  }
  int row = -1;
  int column = -1;
  if (CellAtPoint(event->position().toPoint(), row, column)) {
    // Selects like a press; opens no editor.
    setFocus(Qt::MouseFocusReason);
    QTableWidget::mousePressEvent(event);
  } else {
    row = column = -1;
  }
  emit CellDoubleClicked(row, column);
}

bool CComboListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // The view's own item editing never touches a read-only column.
  if (m_readOnlyColumns.contains(index.column())) return false;
  return QTableWidget::edit(index, trigger, event);
}

void CComboListCtrl::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  viewport()->update();
}

void CComboListCtrl::focusOutEvent(QFocusEvent* event) {
  QTableWidget::focusOutEvent(event);
  viewport()->update();
}

void CComboListCtrl::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitRowHeight();
}

void CComboListCtrl::FitRowHeight() {
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}
