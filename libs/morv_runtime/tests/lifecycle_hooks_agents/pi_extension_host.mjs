// Stand-in for Pi that runs Morv's real lifecycle extension (its text is
// JavaScript as well as TypeScript): it loads the "--extension" module and,
// for every line typed, runs one whole turn at once, "agent_start" then
// "agent_settled", as fast as Pi could end a turn. It shows its process id
// before "ready", so that a test can hold it stopped while it types.
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";

const at = process.argv.indexOf("--extension");
const source = readFileSync(process.argv[at + 1], "utf8");
const extension = await import("data:text/javascript," + encodeURIComponent(source));
const handlers = {};
extension.default({ on: (name, handler) => { handlers[name] = handler; } });
process.stdout.write(`pid ${process.pid} ready\n`);
for await (const _ of createInterface({ input: process.stdin })) {
  await handlers.agent_start();
  await handlers.agent_settled();
}
