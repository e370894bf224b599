#include "toolkit/qt/accessible_table.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPushButton>
#include <QWindow>

#include "toolkit/accessible_grid.h"
#include "toolkit/backend.h"
#include "toolkit/qt/native.h"
#include "toolkit/qt/peers.h"

namespace toolkit::accessible {

namespace {

class Table;

std::size_t CellCount(const AccessibleGrid& grid) {
    return static_cast<std::size_t>(grid.Rows()) * static_cast<std::size_t>(grid.Columns());
}

// One button's place on the board, or one blank's. It holds its button for good; its row
// and column are wherever the button stands now.
class Cell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    Cell(const Table& table, std::size_t index) : table_(table), index_(index) {}
    ~Cell() override = default;
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    Cell(Cell&&) = delete;
    Cell& operator=(Cell&&) = delete;

    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int childCount() const override { return Button() != nullptr ? 1 : 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Cell; }
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    [[nodiscard]] bool isSelected() const override { return false; }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override;
    [[nodiscard]] int rowIndex() const override;
    [[nodiscard]] int columnExtent() const override { return 1; }
    [[nodiscard]] int rowExtent() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* table() const override;

private:
    [[nodiscard]] QPushButton* Button() const;

    const Table& table_;
    std::size_t index_;
};

// What the table gives for a row or a column outside it, where Qt's bridge would use a null
// (Qt 6.4's reads the extent of the cell a reader names, or whether it is selected, without a
// check): a cell of no place, size or content, which is none of the table's children.
class NoCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    explicit NoCell(QAccessibleInterface& table) : table_(table) {}

    [[nodiscard]] bool isValid() const override { return table_.isValid(); }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override { return table_.window(); }
    [[nodiscard]] QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override {
        return nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override { return &table_; }
    [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override {
        return -1;
    }
    [[nodiscard]] QString text(QAccessible::Text /*type*/) const override { return {}; }
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}
    [[nodiscard]] QRect rect() const override { return {}; }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Cell; }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    [[nodiscard]] bool isSelected() const override { return false; }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override { return -1; }
    [[nodiscard]] int rowIndex() const override { return -1; }
    [[nodiscard]] int columnExtent() const override { return 0; }
    [[nodiscard]] int rowExtent() const override { return 0; }
    [[nodiscard]] QAccessibleInterface* table() const override { return &table_; }

private:
    QAccessibleInterface& table_;
};

// The form: a table of its grid's rows and columns, its children the cells in board order.
class Table : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit Table(qt::FormPeer& form)
        : QAccessibleWidget(&form, QAccessible::Table), shown_(Positions()) {
        for (std::size_t i = 0; i < shown_.size(); ++i) {
            auto* cell = new Cell(*this, i);  // the cache owns it
            cellIds_.push_back(QAccessible::registerAccessibleInterface(cell));
        }
        noCellId_ = QAccessible::registerAccessibleInterface(new NoCell(*this));
    }
    ~Table() override {
        for (const QAccessible::Id id : cellIds_) {
            QAccessible::deleteAccessibleInterface(id);
        }
        QAccessible::deleteAccessibleInterface(noCellId_);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&&) = delete;
    Table& operator=(Table&&) = delete;

    // Whether a form's buttons fit a table: no more of them than cells.
    static bool Fits(const TForm& form) {
        return !form.Controls().empty() && form.Controls().size() <= CellCount(form.Grid());
    }

    [[nodiscard]] const TForm& Form() const {
        return static_cast<qt::FormPeer*>(widget())->Owner();
    }

    // Where each cell stands, row by row from 0: the buttons' first, in the form's order,
    // then the blanks'. A button that has no cell of its own for the moment of a move takes
    // a free one, as the blanks do.
    [[nodiscard]] std::vector<int> Positions() const {
        const AccessibleGrid& grid = Form().Grid();
        const auto& controls = Form().Controls();
        const std::size_t count = CellCount(grid);
        std::vector<int> positions(count, -1);
        std::vector<bool> taken(count, false);
        for (std::size_t i = 0; i < controls.size() && i < count; ++i) {
            if (const auto cell = grid.CellOf(*controls[i])) {
                const int position = cell->row * grid.Columns() + cell->column;
                positions[i] = position;
                taken[static_cast<std::size_t>(position)] = true;
            }
        }
        std::size_t free = 0;
        for (int& position : positions) {
            if (position < 0) {
                while (taken[free]) {
                    ++free;
                }
                taken[free] = true;
                position = static_cast<int>(free);
            }
        }
        return positions;
    }

    [[nodiscard]] QAccessibleInterface* CellInterface(std::size_t index) const {
        return index < cellIds_.size() ? QAccessible::accessibleInterface(cellIds_[index])
                                       : nullptr;
    }

    [[nodiscard]] QAccessibleInterface* CellOf(const TButton& button) const {
        const auto& controls = Form().Controls();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].get() == &button) {
                return CellInterface(i);
            }
        }
        return nullptr;
    }

    // Tells assistive technology that the cells stand elsewhere now: each button that moved is
    // a new object, so that no reader keeps its old place (Qt 6.4's bridge sends a change of
    // description without the new text); where the focused one moved, its focus is told
    // again, so that a reader says where it is.
    void Show() {
        std::vector<int> positions = Positions();
        const auto& controls = Form().Controls();
        const QWidget* focus = QApplication::focusWidget();
        for (std::size_t i = 0; i < controls.size() && i < positions.size(); ++i) {
            QPushButton* button = qt::Widget(*controls[i]);
            if (positions[i] == shown_[i] || button == nullptr) {
                continue;
            }
            Refresh(*button);
            // Told as a new child of its cell: Orca 48 keeps each cell's row and column until
            // it hears that the children of something in a table changed.
            QAccessibleEvent created(button, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
            if (button == focus) {
                QAccessibleEvent focused(button, QAccessible::Focus);
                QAccessible::updateAccessibility(&focused);
            }
        }
        shown_ = std::move(positions);
    }

    [[nodiscard]] int childCount() const override { return static_cast<int>(cellIds_.size()); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        return columns > 0 ? CellIn(index / columns, index % columns) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<int> positions = Positions();
        for (std::size_t i = 0; i < cellIds_.size(); ++i) {
            if (CellInterface(i) == child) {
                return positions[i];
            }
        }
        return -1;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override {
        QAccessibleInterface* cell = CellIn(row, column);
        return cell != nullptr ? cell : QAccessible::accessibleInterface(noCellId_);
    }
    [[nodiscard]] int selectedCellCount() const override { return 0; }
    [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    [[nodiscard]] QString columnDescription(int /*column*/) const override { return {}; }
    [[nodiscard]] QString rowDescription(int /*row*/) const override { return {}; }
    [[nodiscard]] int selectedColumnCount() const override { return 0; }
    [[nodiscard]] int selectedRowCount() const override { return 0; }
    [[nodiscard]] int columnCount() const override { return Form().Grid().Columns(); }
    [[nodiscard]] int rowCount() const override { return Form().Grid().Rows(); }
    [[nodiscard]] QList<int> selectedColumns() const override { return {}; }
    [[nodiscard]] QList<int> selectedRows() const override { return {}; }
    [[nodiscard]] bool isColumnSelected(int /*column*/) const override { return false; }
    [[nodiscard]] bool isRowSelected(int /*row*/) const override { return false; }
    bool selectRow(int /*row*/) override { return false; }
    bool selectColumn(int /*column*/) override { return false; }
    bool unselectRow(int /*row*/) override { return false; }
    bool unselectColumn(int /*column*/) override { return false; }
    // The cells stay; only where they stand changes, which they read from the grid.
    void modelChange(QAccessibleTableModelChangeEvent* /*event*/) override {}

private:
    // The cell at a row and column, or null outside the table.
    [[nodiscard]] QAccessibleInterface* CellIn(int row, int column) const {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
            return nullptr;
        }
        const std::vector<int> positions = Positions();
        const int wanted = row * columnCount() + column;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (positions[i] == wanted) {
                return CellInterface(i);
            }
        }
        return nullptr;
    }

    std::vector<int> shown_;  // the positions assistive technology was last told of
    std::vector<QAccessible::Id> cellIds_;
    QAccessible::Id noCellId_ = 0;
};

// A tile: Qt's own push-button interface but for its parent, which is its cell.
class Tile : public QAccessibleWidget {
public:
    explicit Tile(QPushButton& button) : QAccessibleWidget(&button, QAccessible::Button) {}

    [[nodiscard]] QAccessibleInterface* parent() const override {
        QAccessibleInterface* form = QAccessibleWidget::parent();
        const TButton* owner = qt::ButtonOf(object());  // null once the widget is going
        const auto* table = dynamic_cast<const Table*>(form);
        QAccessibleInterface* cell =
            owner != nullptr && table != nullptr ? table->CellOf(*owner) : nullptr;
        return cell != nullptr ? cell : form;
    }
    [[nodiscard]] QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return Button().text();
        }
        // Its place, said after its name: a reader that speaks a move as the coordinates
        // that changed and then the tile loses the tile when the next key cuts it short.
        if (type == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            if (const auto* cell = dynamic_cast<const Cell*>(parent())) {
                return QStringLiteral("row %1, column %2")
                    .arg(cell->rowIndex() + 1)
                    .arg(cell->columnIndex() + 1);
            }
        }
        return QAccessibleWidget::text(type);
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = Button().isDown();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << pressAction();
        }
        return names << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (widget()->isEnabled()) {
                Button().click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    [[nodiscard]] QPushButton& Button() const { return *static_cast<QPushButton*>(widget()); }
};

bool Cell::isValid() const {
    return table_.isValid();
}

QWindow* Cell::window() const {
    return table_.window();
}

QAccessibleInterface* Cell::childAt(int x, int y) const {
    QAccessibleInterface* button = child(0);
    return button != nullptr && button->rect().contains(x, y) ? button : nullptr;
}

QAccessibleInterface* Cell::parent() const {
    return const_cast<Table*>(&table_);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

QAccessibleInterface* Cell::child(int index) const {
    QPushButton* button = Button();
    return index == 0 && button != nullptr ? QAccessible::queryAccessibleInterface(button)
                                           : nullptr;
}

int Cell::indexOfChild(const QAccessibleInterface* child) const {
    return child != nullptr && child == this->child(0) ? 0 : -1;
}

QString Cell::text(QAccessible::Text type) const {
    if (type != QAccessible::Name) {
        return {};
    }
    // A blank with no name is left out where a reader reads the board by lines.
    QAccessibleInterface* button = child(0);
    return button != nullptr ? button->text(type) : QStringLiteral("blank");
}

QRect Cell::rect() const {
    const TForm& form = table_.Form();
    const AccessibleGrid& grid = form.Grid();
    // A blank is as big as the buttons; all of ours are of one size.
    const TButton* sized = qt::ButtonOf(Button());
    if (sized == nullptr) {
        sized = form.Controls().front().get();
    }
    const QPoint corner = qt::Widget(form)->mapToGlobal(
        QPoint(grid.ColumnLeft(columnIndex()), grid.RowTop(rowIndex())));
    return {corner, QSize(sized->Width, sized->Height)};
}

QAccessible::State Cell::state() const {
    QAccessible::State state;
    state.invisible = table_.state().invisible;
    return state;
}

void* Cell::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableCellInterface) {
        return static_cast<QAccessibleTableCellInterface*>(this);
    }
    return nullptr;
}

int Cell::columnIndex() const {
    const int columns = table_.columnCount();
    return columns > 0 ? table_.Positions()[index_] % columns : 0;
}

int Cell::rowIndex() const {
    const int columns = table_.columnCount();
    return columns > 0 ? table_.Positions()[index_] / columns : 0;
}

QAccessibleInterface* Cell::table() const {
    return parent();
}

QPushButton* Cell::Button() const {
    const auto& controls = table_.Form().Controls();
    return index_ < controls.size() ? qt::Widget(*controls[index_]) : nullptr;
}

QAccessibleInterface* Factory(const QString& /*key*/, QObject* object) {
    if (auto* form = dynamic_cast<qt::FormPeer*>(object)) {
        return Table::Fits(form->Owner()) ? new Table(*form) : nullptr;
    }
    if (auto* button = dynamic_cast<qt::ButtonPeer*>(object)) {
        return new Tile(*button);
    }
    return nullptr;
}

QtMessageHandler& PreviousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Qt's bridge warns whenever a reader asks about an object that is gone, and every tile that
// moves leaves one behind for the reader to find gone: nothing is wrong then.
void DropQueriesOfGoneObjects(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (context.category != nullptr &&
        std::strcmp(context.category, "qt.accessibility.atspi") == 0 &&
        message.contains(QLatin1String("Could not find accessible on path"))) {
        return;
    }
    PreviousHandler()(type, context, message);
}

// Drops the interface Qt made for the widget unless it is the factory's.
template <typename Ours>
void Renew(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made != nullptr && dynamic_cast<Ours*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace

void Refresh(QWidget& tile) {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* held = QAccessible::queryAccessibleInterface(&tile);
    if (dynamic_cast<Tile*>(held) != nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(held));
    }
}

void InstallFactory() {
    QAccessible::installFactory(Factory);
    static const bool filtered = [] {
        PreviousHandler() = qInstallMessageHandler(DropQueriesOfGoneObjects);
        return true;
    }();
    static_cast<void>(filtered);
}

void Renew(const TForm& form) {
    if (Table::Fits(form)) {
        Renew<Table>(qt::Widget(form));
    }
    for (const auto& button : form.Controls()) {
        Renew<Tile>(qt::Widget(*button));
    }
}

}  // namespace toolkit::accessible

namespace toolkit::qt {

void FormPeer::ShowGrid() {
    // Nothing asks while no assistive technology listens: a shuffle moves 150 times.
    if (!QAccessible::isActive()) {
        return;
    }
    if (auto* table =
            dynamic_cast<accessible::Table*>(QAccessible::queryAccessibleInterface(this))) {
        table->Show();
    }
}

}  // namespace toolkit::qt
