#!/usr/bin/python3
"""Prints where a top-level X window's outer frame is, frame included, and the
desktop's work area, as eight numbers:
  frame_x frame_y frame_width frame_height area_x area_y area_width area_height
The frame is the window plus the window manager's _NET_FRAME_EXTENTS."""
import sys

from Xlib import X, display

screen = display.Display()
root = screen.screen().root
window = screen.create_resource_object("window", int(sys.argv[1]))
size = window.get_geometry()
origin = root.translate_coords(window, 0, 0)
extents = window.get_full_property(screen.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
left, right, top, bottom = extents.value if extents else (0, 0, 0, 0)
work = root.get_full_property(screen.intern_atom("_NET_WORKAREA"), X.AnyPropertyType)
area = list(work.value[:4]) if work else [0, 0, root.get_geometry().width,
                                           root.get_geometry().height]
print(origin.x - left, origin.y - top, size.width + left + right, size.height + top + bottom,
      *area)
