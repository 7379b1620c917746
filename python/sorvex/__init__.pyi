# SPDX-License-Identifier: BSD-2-Clause
import os
from typing import Any, Iterable, Literal, Optional, Union

# Any object with the buffer protocol (bytes, bytearray, memoryview, NumPy arrays).
Buffer = Any

Form = Literal["cascade", "var", "cbc"]
PathType = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

__version__: str
BLOCK_BYTES: int

class Cipher:
    def __init__(self, key: Buffer, key_bits: Optional[int] = None, complexity: int = 256) -> None: ...
    def encrypt(self, data: Buffer, form: Form = "cascade", *, start: int = 0, threads: Optional[int] = None) -> bytes: ...
    def decrypt(self, data: Buffer, form: Form = "cascade", *, start: int = 0, threads: Optional[int] = None) -> bytes: ...

class FileError(OSError):
    result: int
    message: str

def key_from_text(key_text: str) -> bytes: ...
def encrypt_file(
    path: PathType, key_text: str, threads: Optional[int] = None, *, output: Optional[PathType] = None,
    allow_empty_key: bool = False
) -> str: ...
def decrypt_file(
    path: PathType, key_text: str, threads: Optional[int] = None, *, output: Optional[PathType] = None
) -> str: ...
def analyze(
    data_or_path: Union[Buffer, str, os.PathLike[str]], *, max_bytes: Optional[int] = None,
    threads: Optional[int] = None
) -> dict[str, Any]: ...
def avalanche(
    form: Form = "cascade", *, samples: int = 256, complexity: int = 256, key_bits: int = 128, seed: int = 1,
    threads: Optional[int] = None
) -> dict[str, Any]: ...
def evaluate(
    form: Form = "cascade", *, key_bits: int = 128, complexity: int = 256, seed: int = 1,
    preset: Literal["default", "quick"] = "default", sequences: Optional[int] = None, bits: Optional[int] = None,
    categories: Optional[Iterable[int]] = None, yardstick: bool = True, threads: Optional[int] = None
) -> dict[str, Any]: ...
