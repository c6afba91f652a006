# SPDX-License-Identifier: Apache-2.0
"""The grey face crops that the library hands the blink detector."""

import numpy as np

from . import _findsharp

#: The side of a crop in pixels.
CROP_SIDE = 224


class FaceCrops:
    """The crops of one frame.

    Attributes:
        images: uint8 array of shape (K, 224, 224), one grey crop per face that passed the
            library's screening (at least 224 x 224 pixels, yaw within 40 and pitch within
            30 degrees), in the order of the frame's faces.
        boxes: int64 array of shape (K, 4): each crop's box in frame pixels (left, top,
            right, bottom, inclusive) after alignment to the colour cells.
        faces: int32 array of shape (K,): the index of each crop's face in the frame.
        result: what the library's conversion returned (0: done).
    """

    def __init__(self, result, images, boxes, faces):
        self.result = result
        self.images = images
        self.boxes = boxes
        self.faces = faces

    def __repr__(self):
        return f"FaceCrops({len(self.images)} crops)"


def face_crops(burst, index):
    """The crops of the frame at ``index``; the burst must carry RAW frames and faces."""
    result, grey, boxes, faces = _findsharp.face_crops(burst._native, burst.index_of(index))
    images = np.frombuffer(grey, dtype=np.uint8).reshape(-1, CROP_SIDE, CROP_SIDE).copy()
    return FaceCrops(result, images, np.array(boxes, dtype=np.int64).reshape(-1, 4),
                     np.array(faces, dtype=np.int32))
