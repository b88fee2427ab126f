"""The control ids and message texts of Vectrim, read from the program's own
sources when this module is imported, so that the end-to-end tests name them
as the program does and hold no copy of their values:

- res/resource.h: the resource and control ids, under their names
  (IDC_FROM_X, IDC_MOVE, IDD_VECTRIM_DIALOG, ...);
- framework/FrameworkIds.h: the framework's ids (ID_HELP, AFX_IDP_...);
- the STRINGTABLE blocks of res/Vectrim.rc: the string resources, by their
  symbol in STRINGS, and framework_message() for a framework message with its
  %1, %2, ... filled in;
- move/MoveMessage.h: the texts and captions of the program's own messages
  (NO_SELECTED_ITEMS_TEXT, FIXED_ITEMS_TEXT, COMPONENT_OUTSIDE_TEXT, ...,
  OUT_OF_RANGE_TEXT, CONNECTION_TEXT; MOVE_CAPTION, CONNECTION_CAPTION).

Every name is a module attribute: `from vectrim_symbols import IDC_MOVE,
FIXED_ITEMS_TEXT`. A name that one of these files no longer defines fails the
import of the test that asks for it. Standard library only.
"""

import os
import re

SOURCE_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir))

_DEFINE = re.compile(r"^\s*#define\s+([A-Za-z_]\w*)\s+(0[xX][0-9A-Fa-f]+|-?\d+)\b", re.MULTILINE)
_TEXT_CONSTANT = re.compile(r'^\s*constexpr\s+const\s+char\s*\*\s*([A-Za-z_]\w*)\s*=\s*"((?:[^"\\]|\\.)*)"\s*;',
                            re.MULTILINE)
_STRING_TABLE = re.compile(r"^\s*STRINGTABLE\b.*?^\s*BEGIN\s*$(.*?)^\s*END\s*$", re.MULTILINE | re.DOTALL)
_STRING_ENTRY = re.compile(r'^\s*([A-Za-z_]\w*)\s*,?\s*"((?:[^"]|"")*)"\s*$', re.MULTILINE)
_ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "r": "\r"}


def _read(relative_path):
    with open(os.path.join(SOURCE_ROOT, relative_path), encoding="latin-1") as f:
        return f.read()


def _unescape(text):
    """The C and resource-script escapes that the program's texts use."""
    return re.sub(r"\\(.)", lambda m: _ESCAPES.get(m.group(1), m.group(0)), text)


def read_defines(relative_path):
    """The numeric #define lines of a header: name -> int."""
    return {name: int(value, 0) for name, value in _DEFINE.findall(_read(relative_path))}


def read_text_constants(relative_path):
    """The `constexpr const char* NAME = "...";` lines of a header: name -> text."""
    return {name: _unescape(value) for name, value in _TEXT_CONSTANT.findall(_read(relative_path))}


def read_string_tables(relative_path):
    """The entries of every STRINGTABLE block of a resource script: symbol -> text."""
    strings = {}
    for block in _STRING_TABLE.findall(_read(relative_path)):
        for symbol, text in _STRING_ENTRY.findall(block):
            strings[symbol] = _unescape(text.replace('""', '"'))
    return strings


IDS = read_defines("res/resource.h")
IDS.update(read_defines("framework/FrameworkIds.h"))
STRINGS = read_string_tables("res/Vectrim.rc")
TEXTS = read_text_constants("move/MoveMessage.h")
globals().update(IDS)
globals().update(TEXTS)


def framework_message(symbol, *arguments):
    """A framework message of the string table with %1, %2, ... replaced by
    the arguments: framework_message("AFX_IDP_PARSE_STRING_SIZE", 8) gives
    "Please enter no more than 8 characters."."""
    text = STRINGS[symbol]
    for number, argument in enumerate(arguments, 1):
        text = text.replace("%%%d" % number, str(argument))
    return text
