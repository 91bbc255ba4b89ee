// "Try it live" and voice samples: the agent's greeting spoken with the
// browser's speech synthesis where the browser has it; the lines are shown
// either way.

import { ref } from 'vue';

export interface SpeechLine {
  agent: boolean;
  text: string;
}

export function useSpeech(settings: () => { greeting: string; voice: string; speed: number }, synth: SpeechSynthesis | null = globalThis.speechSynthesis ?? null) {
  const live = ref(false);
  const lines = ref<SpeechLine[]>([]);

  function say(text: string) {
    if (!synth || typeof SpeechSynthesisUtterance === 'undefined') return;
    const u = new SpeechSynthesisUtterance(text);
    u.rate = settings().speed || 1;
    synth.cancel();
    synth.speak(u);
  }

  function toggle() {
    if (live.value) {
      live.value = false;
      synth?.cancel();
      lines.value = [...lines.value, { agent: false, text: 'Call ended.' }];
      return;
    }
    live.value = true;
    const greeting = settings().greeting;
    lines.value = [{ agent: true, text: greeting }];
    say(greeting);
  }

  const sample = () => say(`Hello! I am ${settings().voice}, your voice assistant.`);

  function stop() {
    live.value = false;
    synth?.cancel();
  }

  return { live, lines, toggle, sample, stop };
}
