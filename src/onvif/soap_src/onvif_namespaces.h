#pragma once
// Prefix tables of the ONVIF client's SOAP contexts.

struct Namespace;

namespace onvif_soap {

// The full table: every call except the few below. The runtime also uses it as
// the default `namespaces` table of a context made without one.
const Namespace *default_namespaces();
// The short table some devices insist on for SetNetworkInterfaces and for the
// renewal and removal of event subscriptions.
const Namespace *reduced_namespaces();
// WS-Discovery probes and their answers.
const Namespace *discovery_namespaces();

} // namespace onvif_soap
