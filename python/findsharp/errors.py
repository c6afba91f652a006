# SPDX-License-Identifier: Apache-2.0
"""The exception that every fault of a burst or of the arrays it is made of raises."""


class BurstError(ValueError):
    """A burst (manifest, sample file, RAW file, tuning file) or an array that
    cannot be used, named the way the findsharp tool names it.

    Attributes:
        message: what is wrong, without the place.
        file: the file at fault, or None for a burst made from arrays.
        line: the line in that file, or None when the fault is not tied to a line.
        field: the field at fault in the manifest's terms, e.g. ``frames[1].imageW``,
            or None.
    """

    def __init__(self, message, file=None, line=None, field=None):
        self.message = message
        self.file = file
        self.line = line
        self.field = field
        super().__init__(self._text())

    def _text(self):
        place = ""
        if self.file:
            place = self.file
            if self.line:
                place += f":{self.line}"
            place += ": "
        if self.field:
            place += f"{self.field}: "
        return place + self.message

    def __reduce__(self):
        return (type(self), (self.message, self.file, self.line, self.field))
