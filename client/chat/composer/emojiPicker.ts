// The emoji picker component with its styles, loaded on first use.
import EmojiPicker from 'vue3-emoji-picker';
import 'vue3-emoji-picker/css';

export default EmojiPicker;
