"""Calls glibc's iconv through ctypes, one character at a time, so the
generators see exactly the mappings (and best-fit choices) glibc makes."""

import ctypes
import ctypes.util

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p,
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]

_FAILED = ctypes.c_void_p(-1).value


class Converter:
    """One iconv descriptor; convert() returns None when glibc rejects the
    input or does not consume all of it."""

    def __init__(self, to_code, from_code):
        self._cd = _libc.iconv_open(to_code.encode(), from_code.encode())
        if self._cd is None or self._cd == _FAILED:
            raise OSError("iconv_open(%s, %s) failed" % (to_code, from_code))

    def convert(self, data):
        # Reset the shift state so one failed call cannot leak into the next.
        _libc.iconv(self._cd, None, None, None, None)
        in_buf = ctypes.create_string_buffer(data, len(data))
        out_buf = ctypes.create_string_buffer(64)
        in_ptr = ctypes.c_char_p(ctypes.addressof(in_buf))
        out_ptr = ctypes.c_char_p(ctypes.addressof(out_buf))
        in_left = ctypes.c_size_t(len(data))
        out_left = ctypes.c_size_t(64)
        result = _libc.iconv(self._cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                             ctypes.byref(out_ptr), ctypes.byref(out_left))
        if result == _FAILED or in_left.value != 0:
            return None
        # Flush any shift sequence a stateful target keeps pending.
        if _libc.iconv(self._cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left)) == _FAILED:
            return None
        return out_buf.raw[:64 - out_left.value]

    def close(self):
        _libc.iconv_close(self._cd)


def to_unicode(converter, data):
    """Decodes with a converter targeting UTF-32LE; a list of code points or None."""
    out = converter.convert(data)
    if out is None or len(out) % 4:
        return None
    return [int.from_bytes(out[i:i + 4], "little") for i in range(0, len(out), 4)]
