"""Faces of the device simulator: one module per protocol.

Each module defines class Face(host, config) with start() -> dict of the ports
it listens on, command(msg: dict) -> dict for control messages from the test,
and stop().
"""
