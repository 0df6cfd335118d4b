"""Prints what an independent reader sees in a workbook or a document, one fact a line."""
import sys


def fill_of(cell_fill):
    return cell_fill.fgColor.rgb if cell_fill.fill_type == "solid" else "none"


def workbook(name):
    import openpyxl

    sheet = openpyxl.load_workbook(name).active
    print("gridlines", sheet.sheet_view.showGridLines)
    for row in sheet.iter_rows():
        for cell in row:
            border = cell.border
            sides = "".join("1" if s.style == "thin" else "0" for s in (border.left, border.top, border.right, border.bottom))
            print("cell", cell.coordinate, repr(cell.value), type(cell.value).__name__, "bold" if cell.font.b else "plain",
                  fill_of(cell.fill), sides)
    for letter, dimension in sorted(sheet.column_dimensions.items()):
        print("width", letter, round(dimension.width, 2))


def document(name):
    import docx

    doc = docx.Document(name)
    for paragraph in doc.paragraphs:
        print("paragraph", repr(paragraph.text), "bold" if any(r.bold for r in paragraph.runs) else "plain")
    ns = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
    for table in doc.tables:
        borders = table._tbl.tblPr.find(ns + "tblBorders")
        print("borders", "none" if borders is None else ",".join(b.get(ns + "val") for b in borders))
        for c, column in enumerate(table._tbl.tblGrid.findall(ns + "gridCol")):
            print("width", c, column.get(ns + "w"))
        for r, row in enumerate(table.rows):
            for c, cell in enumerate(row.cells):
                shading = cell._tc.tcPr.find(ns + "shd")
                print("cell", r, c, repr(cell.text), "none" if shading is None else shading.get(ns + "fill"))


{"xlsx": workbook, "docx": document}[sys.argv[1]](sys.argv[2])
